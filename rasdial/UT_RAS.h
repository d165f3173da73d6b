#pragma once
#include "platform/loop/MainWindowMessages.h"
#include "platform/ras/RasApi.h"
#include "rasdial/RavikExport.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace platform
{
class Window;
}

// Result codes of the library; 0 is success.
constexpr int RASR_SUCCESS = 0;
constexpr int RASR_FAILED = 1;
constexpr int RASR_BUFFER_TOO_SMALL = 35;
constexpr int RASR_NULL_ARGUMENT = 36;
constexpr int RASR_INDEX_OUT_OF_RANGE = 39;
constexpr int RASR_RAS_NOT_AVAILABLE = 92;
constexpr int RASR_NOT_CONNECTED = 93;
constexpr int RASR_DIAL_ERROR = 94;
constexpr int RASR_NO_HANDLE = 95;
constexpr int RASR_ENUM_FAILED = 96;
constexpr int RASR_NUMBER_REFUSED = 120;

// The entry name and handle of an active connection.
struct RAVIK_EXPORT CONNECTION_DATA
{
    char szEntryName[256];
    DvRasConn hRasConn;
};

// The one door to the dial-up service: loads its functions by name, dials an
// entry while it reports every state to a window, hangs up, enumerates
// devices, connections and entries, and wraps the entry functions.
class RAVIK_EXPORT CUT_RAS
{
  public:
    CUT_RAS();
    virtual ~CUT_RAS();
    // Copies would share the lists, the modules and the dial binding.
    CUT_RAS(const CUT_RAS&) = delete;
    CUT_RAS& operator=(const CUT_RAS&) = delete;

    // Returns code unchanged; a derived class may observe or translate errors.
    virtual int OnError(int code);

    int InitRAS();

    int Dial(platform::Window* wnd, const char* entry, char* dialPrefix, char* user, char* password,
             char* unused1, int unused2);
    int SetDialStatusCallback(platform::Window* wnd, int message);
    void CancelDial();
    uint32_t GetDialState();
    int IsConnected();
    int HangUp();
    int HangUp(DvRasConn hRasConn);
    DvRasConn GetRasConnHandle();
    void SetRasConn(DvRasConn& hRasConn);
    // The temporary instances of the entry points switch it off.
    void SetHangUpOnDestroy(bool hangUp) { m_bHangUpOnDestroy = hangUp ? 1 : 0; }

    int EnumDevices();
    uint32_t GetDeviceCount();
    int GetDevice(DvRasDevice* out, uint32_t index);
    int EnumConnections();
    uint32_t GetConnectionCount();
    int GetConnection(DvRasConnection* out, uint32_t index);
    int GetConnectionData(CONNECTION_DATA* out, uint32_t index);
    // The number a connection's line dialled, as the service's status of the
    // connection holds it: the dial's own number, or the entry's as dialled.
    // RASR_BUFFER_TOO_SMALL when it does not fit `len` with its zero,
    // RASR_NO_HANDLE when the connection is gone.
    int GetConnectionPhoneNumber(DvRasConn hRasConn, char* out, long len);
    int EnumEntries();
    uint32_t GetEntryCount();
    int GetEntry(DvRasEntryName* out, uint32_t index);
    int GetEntryName(char* out, uint32_t index);
    uint32_t GetLastRASError();
    // 1 on success, 0 otherwise.
    int GetStatistics(uint32_t& sent, uint32_t& received, uint32_t& bitsPerSecond,
                      uint32_t& durationMs);

    // Premium-number guard: true when the number may be dialled.
    bool ContolNumber(char* number);
    static std::string TrimNumber(const std::string& number);
    static bool CheckCallByCall(const std::string& digits, int position);
    // out must hold at least 323 bytes.
    int GetRASErrorString(uint32_t code, char* out);
    int GetRASDialErrorString(char* out);

    // Phonebook entries of the default phonebook.
    int GetEntryProperties(const char* entry, DvRasEntry* record, uint32_t* size);
    int SetEntryProperties(const char* entry, DvRasEntry* record, uint32_t size);
    int GetDialEntryParams(const char* entry, DvRasDialParams* record, int* hasPassword);
    int SetDialEntryParams(const char* entry, DvRasDialParams* record, int removePassword);
    int ClearEntryPassword(const char* entry);
    // 0 when the entry exists, 1 when it does not.
    int DoesEntryExist(const char* entry);
    int ValidateEntryName(const char* name);
    int DeleteEntry(const char* entry);
    int RenameEntry(const char* oldName, const char* newName);
    int GetEntryPhoneNumber(const char* entry, char* local, long localLen, char* area,
                            long areaLen);
    int GetEntryUserName(const char* entry, char* out, long len);
    int GetEntryPassword(const char* entry, char* out, long len, bool& saved);
    int EditPhonebookEntryDlg(platform::Window* owner, const char* entry);

    // The process-wide dial callback. Message and state both -1 bind the
    // instance whose serial (see m_nSerial) is passed as error.
    static void RasDialStatus(uint32_t message, uint32_t state, uint32_t error);

  protected:
    // Lazy initialisation: nonzero when the object is initialised and the
    // function in the slot is present.
    int InitCheck(const void* slot);

    void* m_hRasApi32 = nullptr;
    void* m_hRnaph = nullptr;

    DvRasDialFn m_pRasDial = nullptr;
    DvRasHangUpFn m_pRasHangUp = nullptr;
    DvRasGetConnectStatusFn m_pRasGetConnectStatus = nullptr;
    DvRasGetConnectionStatisticsFn m_pRasGetConnectionStatistics = nullptr;
    DvRasEnumConnectionsFn m_pRasEnumConnections = nullptr;
    DvRasEnumEntriesFn m_pRasEnumEntries = nullptr;
    DvRasEnumDevicesFn m_pRasEnumDevices = nullptr;
    DvRasCreatePhonebookEntryFn m_pRasCreatePhonebookEntry = nullptr;
    DvRasEditPhonebookEntryFn m_pRasEditPhonebookEntry = nullptr;
    DvRasSetEntryDialParamsFn m_pRasSetEntryDialParams = nullptr;
    DvRasGetEntryDialParamsFn m_pRasGetEntryDialParams = nullptr;
    DvRasGetCountryInfoFn m_pRasGetCountryInfo = nullptr;
    DvRasGetEntryPropertiesFn m_pRasGetEntryProperties = nullptr;
    DvRasSetEntryPropertiesFn m_pRasSetEntryProperties = nullptr;
    DvRasRenameEntryFn m_pRasRenameEntry = nullptr;
    DvRasDeleteEntryFn m_pRasDeleteEntry = nullptr;
    DvRasValidateEntryNameFn m_pRasValidateEntryName = nullptr;

    DvRasDevice* m_pDevices = nullptr;
    uint32_t m_nDevices = 0;
    DvRasConnection* m_pConnections = nullptr;
    uint32_t m_nConnections = 0;
    DvRasEntryName* m_pEntries = nullptr;
    uint32_t m_nEntries = 0;

    DvRasConn m_hRasConn = 0;
    int m_bInitialized = 0;
    platform::Window* m_hStatusWnd = nullptr;
    int m_nStatusMsg = 0;
    // Written by the callback on a thread of the service.
    std::atomic<int> m_bCancel{0};
    std::atomic<int> m_bDialDone{0};
    std::atomic<int> m_bConnected{0};
    std::atomic<uint32_t> m_dwDialState{0};
    uint32_t m_dwLastRasError = 0;
    std::atomic<uint32_t> m_dwDialError{0};
    int m_bHangUpOnDestroy = 1;
    // The callback finds its object by this number, never by a pointer that
    // a notice might outlive.
    uint32_t m_nSerial = 0;

  private:
    RAVIK_HIDDEN void FreeLists();
    template <typename T, typename Fn>
    RAVIK_HIDDEN int FillList(Fn enumerate, T*& list, uint32_t& count, uint32_t elements);
    template <typename T>
    RAVIK_HIDDEN int CopyElement(const T* list, uint32_t count, T* out, uint32_t index);
    RAVIK_HIDDEN static void Deliver(uint32_t token, uint32_t state, uint32_t error);
    RAVIK_HIDDEN static void DialNotify(void* context, DvRasConn conn, uint32_t state,
                                        uint32_t error);
};
