#pragma once
// The dial-up service: phonebook, devices, dialling, connections.
//
// Callers resolve these functions at run time by name (see RasLibrary.h):
// dlopen of the service library, then dlsym of each name below. Every function
// returns 0 or an error number of the dial-up service (the numbers below).
// State lives in files under $DALVANO_ROOT/ras/, so every process sees the
// same entries and connections.
//
// Function table (name: type):
//   dvras_Dial                     DvRasDialFn
//   dvras_HangUp                   DvRasHangUpFn
//   dvras_GetConnectStatus         DvRasGetConnectStatusFn
//   dvras_GetConnectionStatistics  DvRasGetConnectionStatisticsFn   (optional for callers)
//   dvras_EnumConnections          DvRasEnumConnectionsFn
//   dvras_EnumEntries              DvRasEnumEntriesFn
//   dvras_EnumDevices              DvRasEnumDevicesFn
//   dvras_CreatePhonebookEntry     DvRasCreatePhonebookEntryFn
//   dvras_EditPhonebookEntry       DvRasEditPhonebookEntryFn
//   dvras_SetEntryDialParams       DvRasSetEntryDialParamsFn
//   dvras_GetEntryDialParams       DvRasGetEntryDialParamsFn
//   dvras_GetCountryInfo           DvRasGetCountryInfoFn
//   dvras_GetEntryProperties       DvRasGetEntryPropertiesFn
//   dvras_SetEntryProperties       DvRasSetEntryPropertiesFn
//   dvras_RenameEntry              DvRasRenameEntryFn
//   dvras_DeleteEntry              DvRasDeleteEntryFn
//   dvras_ValidateEntryName        DvRasValidateEntryNameFn
// An older service keeps the device and entry functions in a second library,
// where the create function goes by another name:
//   dvras_CreatePhonebookEntryFunc DvRasCreatePhonebookEntryFn
// The entry dialog (resolved from the dialog library, by default the same file):
//   dvras_EntryDlg                 DvRasEntryDlgFn
//   dvras_SetEntryEditor           DvRasSetEntryEditorFn
//
// Every record starts with its size field, which the caller sets to the
// record's DVRAS_SIZE_* value; another value gives DVRAS_ERROR_INVALID_SIZE.
// A list or record that does not fit gives DVRAS_ERROR_BUFFER_TOO_SMALL with
// the needed size in *bytes.
//
// Texts are Windows-1252 bytes, zero-terminated within their fields.

#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

// A connection's number, unique on the machine and never reused; 0 = none.
typedef uint32_t DvRasConn;

// Error numbers.
#define DVRAS_SUCCESS 0u
#define DVRAS_ERROR_INVALID_HANDLE 6u          // connection unknown or already gone
#define DVRAS_ERROR_INVALID_PARAMETER 87u      // NULL argument, unknown device or country
#define DVRAS_ERROR_INVALID_NAME 123u          // entry name not usable
#define DVRAS_ERROR_ALREADY_EXISTS 183u        // entry name taken
#define DVRAS_ERROR_BUFFER_TOO_SMALL 603u      // *bytes holds the needed size
#define DVRAS_ERROR_PORT_NOT_AVAILABLE 633u    // device in use or not present
#define DVRAS_ERROR_CANNOT_LOAD_PHONEBOOK 622u // a state file is there but unreadable
#define DVRAS_ERROR_CANNOT_FIND_ENTRY 623u
#define DVRAS_ERROR_REMOTE_DISCONNECTION 629u // the line dropped
#define DVRAS_ERROR_USER_DISCONNECTION 631u   // hung up from elsewhere during the dial
#define DVRAS_ERROR_INVALID_SIZE 632u
#define DVRAS_ERROR_LINE_BUSY 676u
#define DVRAS_ERROR_NO_ANSWER 678u
#define DVRAS_ERROR_AUTHENTICATION_FAILURE 691u
#define DVRAS_ERROR_SERVICE_UNAVAILABLE 711u // the service is switched off
#define DVRAS_ERROR_TIMEOUT 718u

// Connection states, reported in this order while dialling.
#define DVRAS_STATE_OPEN_PORT 0u
#define DVRAS_STATE_PORT_OPENED 1u
#define DVRAS_STATE_CONNECT_DEVICE 2u
#define DVRAS_STATE_DEVICE_CONNECTED 3u
#define DVRAS_STATE_AUTHENTICATE 5u
#define DVRAS_STATE_AUTHENTICATED 14u
#define DVRAS_STATE_CONNECTED 0x2000u
#define DVRAS_STATE_DISCONNECTED 0x2001u

// Record sizes (the value of each record's size field).
enum
{
    DVRAS_SIZE_CONNECTION = 692,
    DVRAS_SIZE_ENTRY = 2088,
    DVRAS_SIZE_DIAL_PARAMS = 1060,
    DVRAS_SIZE_DEVICE = 152,
    DVRAS_SIZE_ENTRY_NAME = 532,
    DVRAS_SIZE_CONN_STATUS = 288,
    DVRAS_SIZE_STATISTICS = 60,
    DVRAS_SIZE_COUNTRY = 80,
    DVRAS_SIZE_ENTRY_DLG = 292,
    DVRAS_SIZE_DIAL_DLG = 24,
    DVRAS_SIZE_AUTODIAL_PARAMS = 16
};

// Field lengths without the terminating zero.
enum
{
    DVRAS_MAX_ENTRY_NAME = 256,
    DVRAS_MAX_PHONE_NUMBER = 128,
    DVRAS_MAX_AREA_CODE = 10,
    DVRAS_MAX_DEVICE_TYPE = 16,
    DVRAS_MAX_DEVICE_NAME = 128,
    DVRAS_MAX_PATH = 259,
    DVRAS_MAX_USER_NAME = 256,
    DVRAS_MAX_PASSWORD = 256,
    DVRAS_MAX_DOMAIN = 15
};

// Entry-dialog flags.
enum
{
    DVRAS_ENTRYDLG_NEW_ENTRY = 2,
    DVRAS_ENTRYDLG_NO_RENAME = 8
};

typedef struct DvRasEntryName
{
    uint32_t size;
    uint32_t flags;
    char name[DVRAS_MAX_ENTRY_NAME + 1];
    char phonebook[261];
    char reserved[6];
} DvRasEntryName;

typedef struct DvRasConnection
{
    uint32_t size;
    DvRasConn handle;
    char entryName[DVRAS_MAX_ENTRY_NAME + 1];
    char deviceType[DVRAS_MAX_DEVICE_TYPE + 1];
    char deviceName[DVRAS_MAX_DEVICE_NAME + 1];
    char phonebook[261];
    // The process that dialled the line, which holds it until it hangs up
    // or ends; 0 when not known.
    int32_t ownerProcess;
    char reserved[16];
} DvRasConnection;

typedef struct DvRasDevice
{
    uint32_t size;
    char deviceType[DVRAS_MAX_DEVICE_TYPE + 1]; // "modem", "isdn"
    char deviceName[DVRAS_MAX_DEVICE_NAME + 1];
    char reserved[2];
} DvRasDevice;

typedef struct DvRasConnStatus
{
    uint32_t size;
    uint32_t state; // DVRAS_STATE_*
    uint32_t error; // the error that ended the dial or the line, else 0
    char deviceType[DVRAS_MAX_DEVICE_TYPE + 1];
    char deviceName[DVRAS_MAX_DEVICE_NAME + 1];
    char phoneNumber[DVRAS_MAX_PHONE_NUMBER + 1];
    char reserved[1];
} DvRasConnStatus;

typedef struct DvRasStatistics
{
    uint32_t size;
    uint32_t bytesSent;
    uint32_t bytesReceived;
    uint32_t framesSent;
    uint32_t framesReceived;
    uint32_t bitsPerSecond;
    uint32_t connectDurationMs;
    uint32_t reserved[8];
} DvRasStatistics;

typedef struct DvRasDialParams
{
    uint32_t size;
    char entryName[DVRAS_MAX_ENTRY_NAME + 1];
    char phoneNumber[DVRAS_MAX_PHONE_NUMBER + 1]; // empty: the entry's local number
    char callbackNumber[DVRAS_MAX_PHONE_NUMBER + 1];
    char userName[DVRAS_MAX_USER_NAME + 1];
    char password[DVRAS_MAX_PASSWORD + 1];
    char domain[DVRAS_MAX_DOMAIN + 1];
    char reserved[11];
} DvRasDialParams;

typedef struct DvRasEntry
{
    uint32_t size;
    uint32_t options;
    uint32_t countryId;
    uint32_t countryCode;
    char areaCode[DVRAS_MAX_AREA_CODE + 1];
    char localNumber[DVRAS_MAX_PHONE_NUMBER + 1];
    uint32_t ipAddress;
    uint32_t dnsAddress;
    uint32_t dnsAddressAlt;
    uint32_t winsAddress;
    uint32_t winsAddressAlt;
    uint32_t netProtocols;
    uint32_t framingProtocol;
    char script[DVRAS_MAX_PATH + 1];
    char autoDialDll[DVRAS_MAX_PATH + 1];
    char autoDialFunction[DVRAS_MAX_PATH + 1];
    char deviceType[DVRAS_MAX_DEVICE_TYPE + 1];
    char deviceName[DVRAS_MAX_DEVICE_NAME + 1];
    char customDialDll[DVRAS_MAX_PATH + 1];
    char reserved[718];
} DvRasEntry;

typedef struct DvRasCountry
{
    uint32_t size;
    uint32_t countryId;     // in: the country asked for
    uint32_t nextCountryId; // out: the next one in the list, 0 after the last
    uint32_t countryCode;
    char name[64];
} DvRasCountry;

typedef struct DvRasEntryDlgInfo
{
    uint32_t size;
    uint32_t flags; // DVRAS_ENTRYDLG_*
    int32_t x;
    int32_t y;
    uint32_t error; // out: error number when the dialog could not be shown
    char entryName[DVRAS_MAX_ENTRY_NAME + 1];
    char reserved[15];
} DvRasEntryDlgInfo;

// Passed to a custom-dial library's dial dialog.
typedef struct DvRasDialDlgInfo
{
    uint32_t size;
    uint32_t flags;
    int32_t x;
    int32_t y;
    uint32_t subEntry;
    uint32_t error; // out: why no connection was made
} DvRasDialDlgInfo;

// Passed to an AutoDial function.
typedef struct DvRasAutoDialParams
{
    uint32_t size;
    uint32_t flags;
    int32_t x;
    int32_t y;
} DvRasAutoDialParams;

// Dial progress, on a thread of the service: each state as it is reached;
// the dial ends with DVRAS_STATE_CONNECTED or with a nonzero error (a dial
// hung up or dropped from another process: DVRAS_STATE_DISCONNECTED with 631
// or 629). No notice begins after dvras_HangUp of the connection returned,
// and the hang-up does not wait for one that began before (its receiver may
// be blocked on the hanging-up thread), so the context must outlive that one.
typedef void (*DvRasDialNotify)(void* context, DvRasConn conn, uint32_t state, uint32_t error);

// Shows an editor for the entry (NULL: a new one); returns 1 when confirmed.
typedef int (*DvRasEntryEditor)(void* context, const char* entry, void* owner);

// Starts a dial and returns at once with *conn set; notify may be NULL.
// Refused at once: 711, 87 (NULL argument), 632, 623 (entry missing).
typedef uint32_t (*DvRasDialFn)(const DvRasDialParams* params, DvRasDialNotify notify,
                                void* context, DvRasConn* conn);
// Hangs up any connection on the machine: its status is Disconnected from
// then on, and a short while later the handle gives 6.
typedef uint32_t (*DvRasHangUpFn)(DvRasConn conn);
typedef uint32_t (*DvRasGetConnectStatusFn)(DvRasConn conn, DvRasConnStatus* status);
typedef uint32_t (*DvRasGetConnectionStatisticsFn)(DvRasConn conn, DvRasStatistics* stats);
// Lists dialling and connected lines. *bytes: size of the list buffer in,
// size needed out; *count: the number of connections.
typedef uint32_t (*DvRasEnumConnectionsFn)(DvRasConnection* list, uint32_t* bytes, uint32_t* count);
typedef uint32_t (*DvRasEnumEntriesFn)(DvRasEntryName* list, uint32_t* bytes, uint32_t* count);
typedef uint32_t (*DvRasEnumDevicesFn)(DvRasDevice* list, uint32_t* bytes, uint32_t* count);
// The entry editors (see dvras_SetEntryEditor); 0 whether confirmed or not.
typedef uint32_t (*DvRasCreatePhonebookEntryFn)(void* owner);
typedef uint32_t (*DvRasEditPhonebookEntryFn)(void* owner, const char* entry);
// Stores user name, domain and, unless removePassword, the password.
typedef uint32_t (*DvRasSetEntryDialParamsFn)(const DvRasDialParams* params, int removePassword);
// Reads them for params->entryName; *hasPassword (may be NULL) := a password is saved.
typedef uint32_t (*DvRasGetEntryDialParamsFn)(DvRasDialParams* params, int* hasPassword);
typedef uint32_t (*DvRasGetCountryInfoFn)(DvRasCountry* info, uint32_t* bytes);
// record NULL (or *bytes too small) is a size query: 603 with *bytes set.
typedef uint32_t (*DvRasGetEntryPropertiesFn)(const char* entry, DvRasEntry* record,
                                              uint32_t* bytes);
// Creates the entry or replaces its properties (dial parameters stay).
typedef uint32_t (*DvRasSetEntryPropertiesFn)(const char* entry, const DvRasEntry* record,
                                              uint32_t bytes);
typedef uint32_t (*DvRasRenameEntryFn)(const char* oldName, const char* newName);
typedef uint32_t (*DvRasDeleteEntryFn)(const char* entry);
// 0: usable for a new entry; 123 invalid; 183 taken.
typedef uint32_t (*DvRasValidateEntryNameFn)(const char* name);
// The entry dialog: 1 when the user confirmed, else 0 with info->error set
// when it could not be shown. An entry naming a custom-dial library is handed
// to that library's RasCustomEntryDlg, as the system does.
typedef int (*DvRasEntryDlgFn)(const char* entry, DvRasEntryDlgInfo* info, void* owner);
// Installs the editor the dialogs show in this process (the windows install
// theirs); without one a dialog ends as cancelled.
typedef void (*DvRasSetEntryEditorFn)(DvRasEntryEditor editor, void* context);

// Entry points the service calls in a library an entry names (looked up by
// these names: "RasCustomDialDlg", "RasCustomHangUp", "RasCustomEntryDlg" in
// the custom-dial library; the AutoDial function by the name the entry gives).
typedef int (*DvRasCustomDialDlgFn)(void* instance, uint32_t flags, const char* phonebook,
                                    const char* entry, const char* phoneNumber,
                                    DvRasDialDlgInfo* info, void* reserved);
typedef uint32_t (*DvRasCustomHangUpFn)(DvRasConn conn);
typedef int (*DvRasCustomEntryDlgFn)(const char* phonebook, const char* entry,
                                     DvRasEntryDlgInfo* info, uint32_t flags);
typedef int (*DvRasAutoDialFn)(const char* phonebook, const char* entry,
                               DvRasAutoDialParams* params, uint32_t* result);
typedef int (*DvRasAutoDialWideFn)(const wchar_t* phonebook, const wchar_t* entry,
                                   DvRasAutoDialParams* params, uint32_t* result);

#if defined(__GNUC__)
#define DVRAS_EXPORT __attribute__((visibility("default")))
#else
#define DVRAS_EXPORT
#endif

DVRAS_EXPORT uint32_t dvras_Dial(const DvRasDialParams* params, DvRasDialNotify notify,
                                 void* context, DvRasConn* conn);
DVRAS_EXPORT uint32_t dvras_HangUp(DvRasConn conn);
DVRAS_EXPORT uint32_t dvras_GetConnectStatus(DvRasConn conn, DvRasConnStatus* status);
DVRAS_EXPORT uint32_t dvras_GetConnectionStatistics(DvRasConn conn, DvRasStatistics* stats);
DVRAS_EXPORT uint32_t dvras_EnumConnections(DvRasConnection* list, uint32_t* bytes,
                                            uint32_t* count);
DVRAS_EXPORT uint32_t dvras_EnumEntries(DvRasEntryName* list, uint32_t* bytes, uint32_t* count);
DVRAS_EXPORT uint32_t dvras_EnumDevices(DvRasDevice* list, uint32_t* bytes, uint32_t* count);
DVRAS_EXPORT uint32_t dvras_CreatePhonebookEntry(void* owner);
DVRAS_EXPORT uint32_t dvras_CreatePhonebookEntryFunc(void* owner);
DVRAS_EXPORT uint32_t dvras_EditPhonebookEntry(void* owner, const char* entry);
DVRAS_EXPORT uint32_t dvras_SetEntryDialParams(const DvRasDialParams* params, int removePassword);
DVRAS_EXPORT uint32_t dvras_GetEntryDialParams(DvRasDialParams* params, int* hasPassword);
DVRAS_EXPORT uint32_t dvras_GetCountryInfo(DvRasCountry* info, uint32_t* bytes);
DVRAS_EXPORT uint32_t dvras_GetEntryProperties(const char* entry, DvRasEntry* record,
                                               uint32_t* bytes);
DVRAS_EXPORT uint32_t dvras_SetEntryProperties(const char* entry, const DvRasEntry* record,
                                               uint32_t bytes);
DVRAS_EXPORT uint32_t dvras_RenameEntry(const char* oldName, const char* newName);
DVRAS_EXPORT uint32_t dvras_DeleteEntry(const char* entry);
DVRAS_EXPORT uint32_t dvras_ValidateEntryName(const char* name);
DVRAS_EXPORT int dvras_EntryDlg(const char* entry, DvRasEntryDlgInfo* info, void* owner);
DVRAS_EXPORT void dvras_SetEntryEditor(DvRasEntryEditor editor, void* context);

#ifdef __cplusplus
} // extern "C"

static_assert(sizeof(DvRasEntryName) == DVRAS_SIZE_ENTRY_NAME);
static_assert(sizeof(DvRasConnection) == DVRAS_SIZE_CONNECTION);
static_assert(sizeof(DvRasDevice) == DVRAS_SIZE_DEVICE);
static_assert(sizeof(DvRasConnStatus) == DVRAS_SIZE_CONN_STATUS);
static_assert(sizeof(DvRasStatistics) == DVRAS_SIZE_STATISTICS);
static_assert(sizeof(DvRasDialParams) == DVRAS_SIZE_DIAL_PARAMS);
static_assert(sizeof(DvRasEntry) == DVRAS_SIZE_ENTRY);
static_assert(sizeof(DvRasCountry) == DVRAS_SIZE_COUNTRY);
static_assert(sizeof(DvRasEntryDlgInfo) == DVRAS_SIZE_ENTRY_DLG);
static_assert(sizeof(DvRasDialDlgInfo) == DVRAS_SIZE_DIAL_DLG);
static_assert(sizeof(DvRasAutoDialParams) == DVRAS_SIZE_AUTODIAL_PARAMS);
#endif
