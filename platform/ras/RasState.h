#pragma once
#include "platform/ras/RasApi.h"
#include "platform/ras/RasScenario.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform
{
// The text of a record's fixed-size field, up to its terminating zero.
template <size_t N> std::string RasFieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

struct RasEntryRecord
{
    std::string name;
    uint32_t options = 0;
    uint32_t countryId = 0;
    uint32_t countryCode = 0;
    std::string areaCode;
    std::string localNumber;
    uint32_t ipAddress = 0;
    uint32_t dnsAddress = 0;
    uint32_t dnsAddressAlt = 0;
    uint32_t winsAddress = 0;
    uint32_t winsAddressAlt = 0;
    uint32_t netProtocols = 0;
    uint32_t framingProtocol = 0;
    std::string script;
    std::string autoDialDll;
    std::string autoDialFunction;
    std::string deviceType;
    std::string deviceName;
    std::string customDialDll;
    // dial parameters; the password itself is kept in a file of its own
    std::string userName;
    std::string domain;
    bool passwordSaved = false;
};

struct RasDeviceRecord
{
    std::string type;
    std::string name;
    uint32_t bitsPerSecond = 0;
};

struct RasConnectionRecord
{
    uint32_t handle = 0;
    std::string entry;
    std::string number;
    std::string user;
    std::string deviceType;
    std::string deviceName;
    uint32_t bitsPerSecond = 0;
    int ownerPid = 0;
    uint64_t startMs = 0;  // monotonic clock, shared by all processes of the machine
    uint64_t hangUpMs = 0; // 0: not hung up
    uint64_t dropMs = 0;   // 0: not dropped from outside
    RasScenario scenario;  // as it applies to this dial (credentials already decided)

    RasLineStatus StatusAt(uint64_t nowMs, uint32_t disconnectDelayMs) const;
};

struct RasSettings
{
    bool enabled = true;
    uint32_t stepMs = 200;            // default time between two dial states
    uint32_t disconnectDelayMs = 200; // from hang-up to the line being down
    std::vector<RasDeviceRecord> devices;
};

struct RasState
{
    std::vector<RasEntryRecord> entries;
    std::map<std::string, std::string> passwords; // entry name -> saved password
    std::vector<RasConnectionRecord> connections;
    uint32_t nextHandle = 1;
    std::map<std::string, RasScenario> scenarios; // digits of a number -> scenario
    RasSettings settings;

    RasEntryRecord* FindEntry(const std::string& name);
    const RasEntryRecord* FindEntry(const std::string& name) const;
    RasConnectionRecord* FindConnection(uint32_t handle);
    const RasConnectionRecord* FindConnection(uint32_t handle) const;
    const RasDeviceRecord* FindDevice(const std::string& name) const;
    // Entries by name for a state that is only read: FindEntry then looks
    // one up at once. A state that is changed drops it (DropIndex).
    void BuildIndex();
    void DropIndex() { entryIndex.clear(); }

    std::unordered_map<std::string, size_t> entryIndex;
    // The scenario of the longest key that the number's digits end with,
    // else a plain connect.
    RasScenario ScenarioFor(const std::string& number) const;
};

// Creates or rewrites the entry from a phonebook record: 0, or 123 for a
// name that a new entry cannot have, 87 for an unknown device.
uint32_t RasPutEntry(RasState& s, const std::string& name, const DvRasEntry& record);

// The service's state files, each read from its text as the store loads it
// and written back as the store writes it. A settings file that is missing is
// no empty text: the store gives such a state the default devices instead.
enum class RasStateFile
{
    Phonebook,
    Passwords,
    Connections,
    Scenarios,
    Settings
};
void RasParseStateFile(RasStateFile file, const std::string& text, RasState& s);
// Passwords are written only for entries of the state.
std::string RasFormatStateFile(RasStateFile file, RasState& s);

std::vector<RasDeviceRecord> DefaultRasDevices();
std::string RasDigitsOf(const std::string& text);
uint64_t RasNowMs();

// The service's files under $DALVANO_ROOT/ras/, read and written under one
// file lock, so that every process sees one consistent state. Construct,
// read View() or change State(), Commit(); the lock is held for the
// object's lifetime.
//
// A process keeps what it read last: a file is read again only when it
// changed (another inode, size or time stamp; a file changed so shortly
// before it was read that a later change could keep its stamp is compared
// by its text until it is older), and parsed again only when its text did.
class RasStateStore
{
  public:
    enum class Mode
    {
        Read,
        Write
    };
    explicit RasStateStore(Mode mode);
    ~RasStateStore();
    RasStateStore(const RasStateStore&) = delete;
    RasStateStore& operator=(const RasStateStore&) = delete;

    // False when the folder or the lock could not be made.
    bool Ok() const { return m_lockFd >= 0; }
    // DVRAS_ERROR_CANNOT_LOAD_PHONEBOOK when a file is there but could not be
    // read whole: then nothing is written, and Problem() says why (German).
    uint32_t LoadError() const { return m_loadError; }
    const std::string& Problem() const { return m_problem; }
    // What a call answers before it does anything: 0 when the state is loaded
    // and the service is switched on.
    uint32_t Refusal() const;
    bool Serving() const { return Refusal() == 0; }
    // The state as loaded, shared with the other readers of this process.
    const RasState& View() const { return m_own ? m_state : *m_view; }
    // The store's own copy, to change (made at the first call).
    RasState& State();
    // Writes every file whose content changed; only in Write mode.
    bool Commit();
    // Drops connections that are gone, and ended ones whose process is gone.
    void Purge(uint64_t nowMs);

    static std::string Folder();
    static std::string JournalPath();

  private:
    void Load();
    void LoadUncached();

    int m_lockFd = -1;
    Mode m_mode;
    std::shared_ptr<const RasState> m_view;
    bool m_own = false;
    RasState m_state;
    uint32_t m_loadError = 0;
    std::string m_problem;
    std::set<std::string> m_diskEntryNames; // the entries of the phonebook on disk
    std::string m_phonebookText;
    std::string m_passwordsText;
    std::string m_connectionsText;
    std::string m_scenariosText;
    std::string m_settingsText;
};
} // namespace platform
