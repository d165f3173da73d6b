/*
 * Keeps the service's state in five text files of one folder, shared between processes through a
 * file lock that a RasStateStore holds from construction to destruction. Loading goes through a
 * per-process cache that parses again just the parts that changed; readers share the cached state,
 * while State() gives a store its own copy to edit. Commit formats that copy and replaces the
 * files whose text differs, so the Format and Parse functions must agree on their keys. A line's
 * dial progress is not stored: StatusAt derives it from the stored times. After a read error
 * Commit refuses to write.
 */
#include "platform/ras/RasState.h"

#include "platform/ras/RasNameRules.h"
#include "platform/ras/RasRecordCodec.h"

#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utility>

namespace platform
{
namespace
{
// CannotRead names this limit as 8 MiB in its message, so both have to change together.
constexpr uint64_t kMaxFileBytes = 8u << 20;
constexpr unsigned kFileMode = 0600;

using Fields = RasRecordCodec::Fields;

std::string Get(const Fields& f, const char* key)
{
    auto it = f.find(key);
    return it == f.end() ? std::string() : it->second;
}

uint32_t GetU32(const Fields& f, const char* key)
{
    // Keeps the low 32 bits: 4294967297 becomes 1.
    return static_cast<uint32_t>(ParseInt64(Get(f, key)));
}

uint64_t GetU64(const Fields& f, const char* key)
{
    return static_cast<uint64_t>(ParseInt64(Get(f, key)));
}

std::string Num(uint64_t v)
{
    return FormatC("%llu", static_cast<unsigned long long>(v));
}

std::string FilePath(const char* name)
{
    return JoinPath(RasStateStore::Folder(), name);
}

bool ProcessGone(int pid)
{
    // Signal 0 sends nothing and just tests for the process. Only ESRCH means that it is gone; a
    // process of another user gives EPERM and counts as running. Zero and negative numbers would
    // address process groups, so they are excluded.
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Tells one run of the machine from the next.
const std::string& BootId()
{
    // Read once per process, as the value cannot change before the machine restarts.
    static const std::string id = []
    {
        std::string text;
        ReadWholeFile("/proc/sys/kernel/random/boot_id", text, 4096);
        return Trim(text);
    }();
    return id;
}

// What tells one reading of a state file from the next.
struct FileStamp
{
    // A missing file has exists false and zeros elsewhere, so two stamps of a missing file are
    // equal.
    bool exists = false;
    uint64_t device = 0;
    // Differs when another file has been moved into place, even if size and time happen to match.
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    // Moves on even when somebody sets the modification time back.
    int64_t ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

int64_t Nanoseconds(const timespec& t)
{
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

FileStamp StampOf(const struct stat& st)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<int64_t>(st.st_size);
    stamp.mtimeNs = Nanoseconds(st.st_mtim);
    stamp.ctimeNs = Nanoseconds(st.st_ctim);
    return stamp;
}

int64_t RealNowNs()
{
    // The real-time clock, because the result is compared with file times; a monotonic clock
    // counts from another origin.
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return Nanoseconds(t);
}

// How long after a change a file's stamp may still be the same after the
// next change: the clock a file system stamps with runs in steps of a few
// milliseconds, or of whole seconds where it keeps no fractions.
int64_t StampStepNs(const FileStamp& stamp)
{
    // Two fractions that are zero by chance merely lead to the longer wait of 2 s instead of 20
    // ms, which costs some extra reads.
    const bool wholeSeconds = stamp.mtimeNs % 1000000000 == 0 && stamp.ctimeNs % 1000000000 == 0;
    return wholeSeconds ? 2000000000 : 20000000;
}

std::string CannotRead(const std::string& path, bool tooLarge)
{
    // The message is built in code page 1252, as its \x bytes show, so the UTF-8 path has to be
    // converted to match.
    const std::string shown = Utf8ToCp1252(path);
    // The literal is split after \xdf because the following "e" is a hex digit and would be taken
    // into the escape.
    std::string problem = tooLarge
                              ? FormatC("Die Datei %s ist gr\xf6\xdf"
                                        "er als 8 MiB und wird nicht geladen.",
                                        shown.c_str())
                              : FormatC("Die Datei %s kann nicht gelesen werden.", shown.c_str());
    return problem + " Der DF\xdc-Dienst \xe4ndert nichts, bis sie lesbar ist oder entfernt wird.";
}

// Only a missing file counts as empty. One that cannot be read whole is no
// empty file: false, with the German reason, and nothing may be written over it.
bool ReadStateFile(const char* name, std::string& text, FileStamp& stamp, std::string& problem)
{
    text.clear();
    stamp = FileStamp();
    const std::string path = FilePath(name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return true;
    // Zeroed, so that after a failed fstat the mode is no regular file and the problem is not
    // reported as an oversized one.
    struct stat st
    {
    };
    // Checks the opened descriptor, not the path, so that the checks and the reading concern the
    // same file even if the path is replaced meanwhile.
    bool ok = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<uint64_t>(st.st_size) <= kMaxFileBytes;
    // For a regular file that was opened but not accepted, size is the remaining reason.
    const bool tooLarge = ok ? false : fd >= 0 && S_ISREG(st.st_mode);
    while (ok)
    {
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // Zero is the end of the file; a negative value is a read error and fails the whole
            // file.
            ok = n == 0;
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
        // Checked again while reading, because the file may have grown since fstat.
        ok = text.size() <= kMaxFileBytes;
    }
    if (fd >= 0)
        ::close(fd);
    if (ok)
    {
        // The stamp was taken before the reading, so a write that comes later shows up as a
        // difference.
        stamp = StampOf(st);
        return true;
    }
    problem = CannotRead(path, tooLarge || text.size() > kMaxFileBytes);
    // Half a text must not reach the parsers.
    text.clear();
    return false;
}

// The passwords of entries in the phonebook, and with onDisk only of those
// that are also in the phonebook on disk.
std::string FormatPasswords(RasState& s, const std::set<std::string>* onDisk)
{
    std::string text;
    // Passwords without an entry in s are left out, which is how a deleted entry's password
    // disappears from the file.
    for (const auto& [name, password] : s.passwords)
        if (s.FindEntry(name) && (!onDisk || onDisk->count(name)))
            text += RasRecordCodec::Line({{"name", name}, {"password", password}});
    return text;
}

std::set<std::string> EntryNames(const RasState& s)
{
    std::set<std::string> names;
    for (const RasEntryRecord& e : s.entries)
        names.insert(e.name);
    return names;
}

std::string FormatPhonebook(const RasState& s)
{
    // Commit compares this text with the one read from disk, so changing the order or the format
    // of the fields makes the next commit rewrite the file. The keys must match those in
    // ParsePhonebook.
    std::string text;
    for (const RasEntryRecord& e : s.entries)
        text += RasRecordCodec::Line({{"name", e.name},
                                      {"options", Num(e.options)},
                                      {"country", Num(e.countryId)},
                                      {"countrycode", Num(e.countryCode)},
                                      {"area", e.areaCode},
                                      {"number", e.localNumber},
                                      {"ip", Num(e.ipAddress)},
                                      {"dns", Num(e.dnsAddress)},
                                      {"dns2", Num(e.dnsAddressAlt)},
                                      {"wins", Num(e.winsAddress)},
                                      {"wins2", Num(e.winsAddressAlt)},
                                      {"protocols", Num(e.netProtocols)},
                                      {"framing", Num(e.framingProtocol)},
                                      {"script", e.script},
                                      {"autodialdll", e.autoDialDll},
                                      {"autodialfunc", e.autoDialFunction},
                                      {"devicetype", e.deviceType},
                                      {"devicename", e.deviceName},
                                      {"customdialdll", e.customDialDll},
                                      {"user", e.userName},
                                      {"domain", e.domain},
                                      {"saved", e.passwordSaved ? "1" : "0"}});
    return text;
}

void ParsePhonebook(const std::string& text, RasState& s)
{
    for (const Fields& f : RasRecordCodec::ParseLines(text))
    {
        RasEntryRecord e;
        e.name = Get(f, "name");
        // A line without a name is skipped, and so it is missing from the file after the next
        // commit.
        if (e.name.empty())
            continue;
        e.options = GetU32(f, "options");
        e.countryId = GetU32(f, "country");
        e.countryCode = GetU32(f, "countrycode");
        e.areaCode = Get(f, "area");
        e.localNumber = Get(f, "number");
        e.ipAddress = GetU32(f, "ip");
        e.dnsAddress = GetU32(f, "dns");
        e.dnsAddressAlt = GetU32(f, "dns2");
        e.winsAddress = GetU32(f, "wins");
        e.winsAddressAlt = GetU32(f, "wins2");
        e.netProtocols = GetU32(f, "protocols");
        e.framingProtocol = GetU32(f, "framing");
        e.script = Get(f, "script");
        e.autoDialDll = Get(f, "autodialdll");
        e.autoDialFunction = Get(f, "autodialfunc");
        e.deviceType = Get(f, "devicetype");
        e.deviceName = Get(f, "devicename");
        e.customDialDll = Get(f, "customdialdll");
        e.userName = Get(f, "user");
        e.domain = Get(f, "domain");
        e.passwordSaved = Get(f, "saved") == "1";
        s.entries.push_back(std::move(e));
    }
}

std::string FormatConnections(const RasState& s)
{
    // This line must stay first: ParseConnections stops at it when the boot id differs, before any
    // connection has been read.
    std::string text = RasRecordCodec::Line({{"next", Num(s.nextHandle)}, {"boot", BootId()}});
    for (const RasConnectionRecord& c : s.connections)
        text += RasRecordCodec::Line({{"handle", Num(c.handle)},
                                      {"entry", c.entry},
                                      {"number", c.number},
                                      {"user", c.user},
                                      {"devicetype", c.deviceType},
                                      {"devicename", c.deviceName},
                                      {"bps", Num(c.bitsPerSecond)},
                                      {"pid", Num(static_cast<uint32_t>(c.ownerPid))},
                                      {"start", Num(c.startMs)},
                                      {"hangup", Num(c.hangUpMs)},
                                      {"drop", Num(c.dropMs)},
                                      {"scenario", c.scenario.ToText()}});
    return text;
}

void ParseConnections(const std::string& text, RasState& s)
{
    for (const Fields& f : RasRecordCodec::ParseLines(text))
    {
        // The handle counter is taken over before the boot id is checked, so handles go on
        // counting after a restart although the old lines are dropped. The minimum of 1 keeps 0
        // from being given out.
        if (f.count("next"))
        {
            // never below a handle already read: a handle is given once
            s.nextHandle = std::max({s.nextHandle, 1u, GetU32(f, "next")});
            // Lines and their monotonic times do not survive a restart of the machine.
            if (Get(f, "boot") != BootId())
                return;
            continue;
        }
        RasConnectionRecord c;
        c.handle = GetU32(f, "handle");
        // Without a readable scenario StatusAt could not work out where the line stands, so the
        // line is skipped.
        if (c.handle == 0 || !RasScenario::FromText(Get(f, "scenario"), c.scenario))
            continue;
        c.entry = Get(f, "entry");
        c.number = Get(f, "number");
        c.user = Get(f, "user");
        c.deviceType = Get(f, "devicetype");
        c.deviceName = Get(f, "devicename");
        c.bitsPerSecond = GetU32(f, "bps");
        c.ownerPid = static_cast<int>(GetU32(f, "pid"));
        c.startMs = GetU64(f, "start");
        c.hangUpMs = GetU64(f, "hangup");
        c.dropMs = GetU64(f, "drop");
        // Guards against a counter that is too low: with "next" at 5 and a line of handle 7, the
        // next handle is 8.
        s.nextHandle = std::max(s.nextHandle, c.handle + 1);
        s.connections.push_back(std::move(c));
    }
}

std::string FormatScenarios(const RasState& s)
{
    std::string text;
    for (const auto& [number, scenario] : s.scenarios)
        text += RasRecordCodec::Line({{"number", number}, {"scenario", scenario.ToText()}});
    return text;
}

void ParseScenarios(const std::string& text, RasState& s)
{
    for (const Fields& f : RasRecordCodec::ParseLines(text))
    {
        RasScenario scenario;
        // An unreadable scenario is skipped and the others still load.
        if (RasScenario::FromText(Get(f, "scenario"), scenario))
            s.scenarios[Get(f, "number")] = scenario;
    }
}

std::string FormatSettings(const RasState& s)
{
    std::string text = RasRecordCodec::Line({{"enabled", s.settings.enabled ? "1" : "0"},
                                             {"step", Num(s.settings.stepMs)},
                                             {"disconnect", Num(s.settings.disconnectDelayMs)}});
    for (const RasDeviceRecord& d : s.settings.devices)
        text += RasRecordCodec::Line(
            {{"devicetype", d.type}, {"devicename", d.name}, {"bps", Num(d.bitsPerSecond)}});
    return text;
}

void ParseSettings(const std::string& text, RasState& s)
{
    for (const Fields& f : RasRecordCodec::ParseLines(text))
    {
        // The file mixes two kinds of lines, told apart by their keys: one with the general
        // settings and one for each device.
        if (f.count("enabled"))
        {
            // Anything but "0" counts as switched on, an empty value included.
            s.settings.enabled = Get(f, "enabled") != "0";
            s.settings.stepMs = GetU32(f, "step");
            s.settings.disconnectDelayMs = GetU32(f, "disconnect");
        }
        else if (f.count("devicename"))
        {
            s.settings.devices.push_back(
                {Get(f, "devicetype"), Get(f, "devicename"), GetU32(f, "bps")});
        }
    }
}

void ParsePasswords(const std::string& text, RasState& s)
{
    for (const Fields& f : RasRecordCodec::ParseLines(text))
        s.passwords[Get(f, "name")] = Get(f, "password");
}

// The state files in the order of RasStateFile.
constexpr size_t kFileCount = 5;
// The position is also the index into the cache's files and the flags in Load, so a new file needs
// the same place here and in the enum.
constexpr const char* kFileNames[kFileCount] = {"phonebook", "passwords", "connections",
                                                "scenarios", "settings"};

struct CachedFile
{
    // False makes Refresh read the file again and report it as changed.
    bool known = false;
    FileStamp stamp;
    // the stamp alone tells a change: the text was read well after the file's last change
    bool trusted = false;
    std::string text;
};

// What this process read last, for one folder.
struct StateCache
{
    // Guards the members below against other threads of this process; the file lock guards the
    // files themselves.
    std::mutex mutex;
    std::string folder;
    CachedFile files[kFileCount];
    // Const and shared: stores may still hold an older state while Load puts a new one here.
    std::shared_ptr<const RasState> state;
    std::set<std::string> diskEntryNames;

    void Forget()
    {
        // The folder name is kept; Load sets it itself where it matters.
        for (CachedFile& f : files)
            f = CachedFile();
        state.reset();
        diskEntryNames.clear();
    }
};

StateCache& Cache()
{
    static StateCache* cache = new StateCache; // used by notice threads until the end
    return *cache;
}

bool SameStamp(const std::string& path, const FileStamp& known)
{
    struct stat st
    {
    };
    // A missing file is unchanged if it was missing before. Any other stat error counts as a
    // change, so that Refresh goes on to read the file and reports the problem.
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT && !known.exists;
    return S_ISREG(st.st_mode) && StampOf(st) == known;
}

// The file as it is now: false when it cannot be read; `changed` when its
// text is not the one the cache held.
bool Refresh(size_t index, CachedFile& file, bool& changed, std::string& problem)
{
    const char* name = kFileNames[index];
    changed = false;
    // The quick way: one stat call instead of reading the file.
    if (file.known && file.trusted && SameStamp(FilePath(name), file.stamp))
        return true;
    // Taken before the read, so that time spent reading does not count as distance from the file's
    // last change.
    const int64_t readAt = RealNowNs();
    std::string text;
    FileStamp stamp;
    if (!ReadStateFile(name, text, stamp, problem))
    {
        file = CachedFile();
        return false;
    }
    // The text decides, not the stamp: a file rewritten with the same content is not parsed again.
    // Existence counts separately, because a missing settings file means default devices and an
    // empty one does not.
    changed = !file.known || stamp.exists != file.stamp.exists || text != file.text;
    file.known = true;
    file.stamp = stamp;
    // With a step of 20 ms, a file changed at 100.000 s and read at 100.010 s is not trusted,
    // since a second change could carry the same stamp; it is read again next time. Read at
    // 100.030 s, it is trusted.
    file.trusted = !stamp.exists || stamp.ctimeNs + StampStepNs(stamp) < readAt;
    if (changed)
        file.text = std::move(text);
    return true;
}
} // namespace

void RasParseStateFile(RasStateFile file, const std::string& text, RasState& s)
{
    // The parsers add to what s holds. Entries, connections and devices would be doubled if the
    // caller did not clear them before parsing a file again.
    switch (file)
    {
    case RasStateFile::Phonebook:
        ParsePhonebook(text, s);
        break;
    case RasStateFile::Passwords:
        ParsePasswords(text, s);
        break;
    case RasStateFile::Connections:
        ParseConnections(text, s);
        break;
    case RasStateFile::Scenarios:
        ParseScenarios(text, s);
        break;
    case RasStateFile::Settings:
        ParseSettings(text, s);
        break;
    }
}

std::string RasFormatStateFile(RasStateFile file, RasState& s)
{
    switch (file)
    {
    case RasStateFile::Phonebook:
        return FormatPhonebook(s);
    case RasStateFile::Passwords:
        // No restriction to names on disk here; Commit passes such a set in its first step.
        return FormatPasswords(s, nullptr);
    case RasStateFile::Connections:
        return FormatConnections(s);
    case RasStateFile::Scenarios:
        return FormatScenarios(s);
    case RasStateFile::Settings:
        return FormatSettings(s);
    }
    return std::string();
}

std::vector<RasDeviceRecord> DefaultRasDevices()
{
    // Used when there is no settings file. RasPutEntry accepts an entry only if its device name is
    // in the device list.
    return {{"modem", "Standardmodem", 56000}, {"isdn", "ISDN-Adapter Kanal 1", 64000}};
}

std::string RasDigitsOf(const std::string& text)
{
    // "+49 (30) 12-34" becomes "49301234"; the plus sign is lost as well.
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9')
            digits += c;
    return digits;
}

uint64_t RasNowMs()
{
    // Real time on purpose: connections are shared with other processes.
    static SystemClock clock;
    return clock.TickMs();
}

// Nothing is stored as a dial advances: the same record gives the right status for whatever moment
// is asked, in each process that reads it.
RasLineStatus RasConnectionRecord::StatusAt(uint64_t nowMs, uint32_t disconnectDelayMs) const
{
    RasLineStatus st;
    // A final state outside the sequence has index -1 and is treated as the first state.
    const int finalIndex = std::max(0, scenario.FinalIndex());
    const uint64_t step = scenario.stepMs;
    // Set only for a scenario that ends connected. A start of 1000 with a step of 500 connects at
    // 1000 + 500 * 6 = 4000.
    const uint64_t connectedAt =
        finalIndex == kRasDialSequenceLength - 1 ? startMs + step * finalIndex : 0;
    // A drop that was recorded takes precedence over the scenario's own. In the example above,
    // dropAfterMs 60000 would give 64000.
    uint64_t dropAt = dropMs;
    if (dropAt == 0 && connectedAt != 0 && scenario.dropAfterMs != 0)
        dropAt = connectedAt + scenario.dropAfterMs;

    // Whichever came first ends the line. A hang-up at 5000 beats a drop due at 64000, and at
    // equal times the hang-up wins.
    const bool dropped = dropAt != 0 && nowMs >= dropAt && (hangUpMs == 0 || dropAt < hangUpMs);
    if (dropped || hangUpMs != 0)
    {
        st.endMs = dropped ? dropAt : hangUpMs;
        st.state = 0x2001;
        st.error = dropped ? 629 : 0;
        // A dropped line that nobody has hung up is not gone: its handle stays valid, so the owner
        // can still learn of error 629.
        st.gone = hangUpMs != 0 && nowMs >= hangUpMs + disconnectDelayMs;
        // A connect time is reported only if the line got that far: hung up at 3000, a line due to
        // connect at 4000 shows 0.
        if (connectedAt != 0 && connectedAt <= st.endMs && connectedAt <= nowMs)
            st.connectedAtMs = connectedAt;
        return st;
    }
    // Unsigned: a moment before the start would wrap round, so it counts as no time elapsed.
    const uint64_t elapsed = nowMs > startMs ? nowMs - startMs : 0;
    // Without a step the line is in its final state at once, which also avoids dividing by zero.
    // With a step of 500, 2200 ms give index 4, which is state 5.
    const int index =
        step == 0 ? finalIndex : static_cast<int>(std::min<uint64_t>(finalIndex, elapsed / step));
    st.state = kRasDialSequence[index];
    st.error = index == finalIndex ? scenario.error : 0;
    // A dial that hangs has no error and stays live until it is hung up or dropped; a failed one
    // stops being live at its final state.
    st.live = st.error == 0;
    st.connected = st.state == 0x2000;
    if (st.connected)
        st.connectedAtMs = connectedAt;
    return st;
}

RasEntryRecord* RasState::FindEntry(const std::string& name)
{
    // Runs the const search and removes the const again, which is allowed because this object is
    // not const.
    return const_cast<RasEntryRecord*>(std::as_const(*this).FindEntry(name));
}

const RasEntryRecord* RasState::FindEntry(const std::string& name) const
{
    // An empty index means that none was built, and the search goes through the entries. A filled
    // one must match them exactly, since there is no fallback for a name it lacks.
    if (!entryIndex.empty())
    {
        const auto it = entryIndex.find(name);
        return it == entryIndex.end() ? nullptr : &entries[it->second];
    }
    for (const RasEntryRecord& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

void RasState::BuildIndex()
{
    // The index holds positions, so adding, removing or renaming entries makes it stale.
    entryIndex.clear();
    // the first of two entries of one name, as the search without it finds
    for (size_t i = entries.size(); i-- > 0;)
        entryIndex[entries[i].name] = i;
}

RasConnectionRecord* RasState::FindConnection(uint32_t handle)
{
    return const_cast<RasConnectionRecord*>(std::as_const(*this).FindConnection(handle));
}

const RasConnectionRecord* RasState::FindConnection(uint32_t handle) const
{
    for (const RasConnectionRecord& c : connections)
        if (c.handle == handle)
            return &c;
    return nullptr;
}

const RasDeviceRecord* RasState::FindDevice(const std::string& name) const
{
    for (const RasDeviceRecord& d : settings.devices)
        if (d.name == name)
            return &d;
    return nullptr;
}

RasScenario RasState::ScenarioFor(const std::string& number) const
{
    const std::string digits = RasDigitsOf(number);
    const RasScenario* best = nullptr;
    size_t bestLength = 0;
    for (const auto& [key, scenario] : scenarios)
    {
        // Passes over an empty key, which would fit every number, and keys that cannot beat the
        // best match so far.
        if (key.empty() || key.size() <= bestLength || key.size() > digits.size())
            continue;
        // Compares the ends: for "0191-011" both "11" and "011" fit, and the longer "011" wins.
        if (digits.compare(digits.size() - key.size(), key.size(), key) == 0)
        {
            best = &scenario;
            bestLength = key.size();
        }
    }
    // Without a match the default scenario applies, which connects.
    return best ? *best : RasScenario{};
}

std::string RasStateStore::Folder()
{
    return JoinPath(RootDir(), "ras");
}

std::string RasStateStore::JournalPath()
{
    return FilePath("journal");
}

RasStateStore::RasStateStore(Mode mode) : m_mode(mode)
{
    if (!MakeDirectories(Folder(), 0700))
        return;
    // A separate lock file, because the state files themselves are replaced on commit and a lock
    // on them would stay with the old file.
    m_lockFd = ::open(FilePath("lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
    if (m_lockFd < 0)
        return;
    int rc;
    // The lock belongs to this open descriptor, so two stores of one process also exclude each
    // other if one of them writes. A thread that opens a second store while it holds a write store
    // would wait for itself.
    do
        rc = ::flock(m_lockFd, mode == Mode::Write ? LOCK_EX : LOCK_SH);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
    {
        ::close(m_lockFd);
        m_lockFd = -1;
        return;
    }
    // Loading comes after locking, so a commit by another process cannot fall between the reading
    // of two files.
    Load();
}

RasStateStore::~RasStateStore()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock
}

void RasStateStore::Load()
{
    StateCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // The cache holds one folder; its contents say nothing about another.
    if (cache.folder != Folder())
    {
        cache.Forget();
        cache.folder = Folder();
    }
    bool changed[kFileCount] = {};
    bool any = !cache.state;
    for (size_t i = 0; i < kFileCount; ++i)
    {
        std::string problem;
        if (!Refresh(i, cache.files[i], changed[i], problem))
        {
            // Whatever is wrong is told as it always was: from the files as they are.
            cache.Forget();
            // The cache mutex is still held here, so LoadUncached must not take it.
            LoadUncached();
            return;
        }
        any = any || changed[i];
    }
    using F = RasStateFile;
    auto text = [&](F f) -> const std::string& { return cache.files[size_t(f)].text; };
    if (any)
    {
        // Starts from a copy of the last state and replaces the parts whose files changed. The old
        // state is left alone, since other stores may be reading it.
        auto next =
            cache.state ? std::make_shared<RasState>(*cache.state) : std::make_shared<RasState>();
        const bool all = !cache.state;
        if (all || changed[size_t(F::Phonebook)])
        {
            next->entries.clear();
            RasParseStateFile(F::Phonebook, text(F::Phonebook), *next);
            cache.diskEntryNames = EntryNames(*next);
        }
        // A changed phonebook also means parsing the passwords again: one dropped earlier for lack
        // of an entry may have its entry now.
        if (all || changed[size_t(F::Phonebook)] || changed[size_t(F::Passwords)])
        {
            next->passwords.clear();
            RasParseStateFile(F::Passwords, text(F::Passwords), *next);
            // A password whose entry is gone is dropped; the next write removes it from the disk.
            std::erase_if(next->passwords,
                          [&](const auto& p) { return cache.diskEntryNames.count(p.first) == 0; });
        }
        if (all || changed[size_t(F::Connections)])
        {
            next->connections.clear();
            // Set back first, because ParseConnections only raises the counter.
            next->nextHandle = 1;
            RasParseStateFile(F::Connections, text(F::Connections), *next);
        }
        if (all || changed[size_t(F::Scenarios)])
        {
            next->scenarios.clear();
            RasParseStateFile(F::Scenarios, text(F::Scenarios), *next);
        }
        if (all || changed[size_t(F::Settings)])
        {
            next->settings = RasSettings();
            // A file without device lines means no devices; only a missing file brings the
            // defaults.
            if (cache.files[size_t(F::Settings)].stamp.exists)
                RasParseStateFile(F::Settings, text(F::Settings), *next);
            else
                next->settings.devices = DefaultRasDevices();
        }
        // Comes after the entries are final, as the index stores their positions.
        next->BuildIndex();
        cache.state = std::move(next);
    }
    m_view = cache.state;
    // Readers never commit, so they are spared the copies of the texts.
    if (m_mode == Mode::Write)
    {
        // what Commit compares with
        m_diskEntryNames = cache.diskEntryNames;
        m_phonebookText = text(F::Phonebook);
        m_passwordsText = text(F::Passwords);
        m_connectionsText = text(F::Connections);
        m_scenariosText = text(F::Scenarios);
        m_settingsText = text(F::Settings);
    }
}

void RasStateStore::LoadUncached()
{
    // Marks m_state as already filled, so that State() does not replace it with a copy of the
    // view.
    m_own = true;
    m_view.reset();
    auto read = [this](const char* name, std::string& text, bool* exists = nullptr)
    {
        FileStamp stamp;
        std::string problem;
        // The first problem is kept, and the remaining files are still read as far as possible.
        if (!ReadStateFile(name, text, stamp, problem) && m_loadError == 0)
        {
            m_loadError = DVRAS_ERROR_CANNOT_LOAD_PHONEBOOK;
            m_problem = problem;
        }
        if (exists)
            *exists = stamp.exists;
    };
    read("phonebook", m_phonebookText);
    RasParseStateFile(RasStateFile::Phonebook, m_phonebookText, m_state);
    m_diskEntryNames = EntryNames(m_state);
    read("passwords", m_passwordsText);
    RasParseStateFile(RasStateFile::Passwords, m_passwordsText, m_state);
    // A password whose entry is gone is dropped; the next write removes it from the disk.
    if (m_loadError == 0)
        std::erase_if(m_state.passwords,
                      [this](const auto& p) { return m_diskEntryNames.count(p.first) == 0; });
    read("connections", m_connectionsText);
    RasParseStateFile(RasStateFile::Connections, m_connectionsText, m_state);
    read("scenarios", m_scenariosText);
    RasParseStateFile(RasStateFile::Scenarios, m_scenariosText, m_state);
    bool settingsExist = false;
    read("settings", m_settingsText, &settingsExist);
    if (settingsExist)
        RasParseStateFile(RasStateFile::Settings, m_settingsText, m_state);
    else
        m_state.settings.devices = DefaultRasDevices();
}

RasState& RasStateStore::State()
{
    // Copies the shared state at the first call; later calls return the same copy, with its edits.
    // References taken from View() before that call may end with the released state.
    if (!m_own)
    {
        if (m_view)
            m_state = *m_view;
        // The caller may change the entries, which would leave the index pointing at wrong
        // positions.
        m_state.DropIndex();
        m_own = true;
        m_view.reset();
    }
    return m_state;
}

uint32_t RasStateStore::Refusal() const
{
    if (!Ok())
        return DVRAS_ERROR_SERVICE_UNAVAILABLE;
    // Comes before the switch, because with a read error the settings may not be the stored ones.
    if (m_loadError != 0)
        return m_loadError;
    return View().settings.enabled ? DVRAS_SUCCESS : DVRAS_ERROR_SERVICE_UNAVAILABLE;
}

void RasStateStore::Purge(uint64_t nowMs)
{
    const RasState& seen = View();
    // Copied out, because State() below may release the state that "seen" refers to.
    const uint32_t delayMs = seen.settings.disconnectDelayMs;
    auto gone = [&](const RasConnectionRecord& c)
    {
        const RasLineStatus st = c.StatusAt(nowMs, delayMs);
        // Also removes a line that failed or dropped and was not hung up, once its owner process
        // no longer runs. A live line stays even if its owner is gone.
        return st.gone || (!st.live && c.hangUpMs == 0 && ProcessGone(c.ownerPid));
    };
    // Looks first in the shared state, so that nothing is copied when there is nothing to remove.
    if (std::none_of(seen.connections.begin(), seen.connections.end(), gone))
        return;
    std::erase_if(State().connections, gone);
}

bool RasStateStore::Commit()
{
    if (!Ok() || m_mode != Mode::Write || m_loadError != 0)
        return false;
    // Fills m_state from the view if nobody has asked for it yet; otherwise an empty state would
    // be formatted and written.
    State();
    auto write = [&](const char* name, std::string& last, const std::string& now)
    {
        // An unchanged file keeps its stamp, so other processes need not read it again.
        if (now == last)
            return true;
        const bool written = AtomicReplace(FilePath(name), now, kFileMode);
        {
            // read again by the next store of this process, whatever came of it
            StateCache& cache = Cache();
            std::lock_guard<std::mutex> lock(cache.mutex);
            for (size_t i = 0; i < kFileCount; ++i)
                if (std::strcmp(kFileNames[i], name) == 0)
                    cache.files[i].known = false;
        }
        if (!written)
            return false;
        // Later comparisons in this store then start from what is on disk now.
        last = now;
        return true;
    };
    // A password never stands on disk without its entry, whenever the process
    // dies: those of entries that go leave before the phonebook is written,
    // those of new entries come after it.
    const std::string phonebook = FormatPhonebook(m_state);
    bool ok = true;
    if (phonebook != m_phonebookText)
    {
        // If entry A is replaced by B, this first writes the passwords without A, which has left
        // the phonebook, and without B, which is not on disk yet. The phonebook with B follows,
        // and the next step adds B's password.
        ok = write("passwords", m_passwordsText, FormatPasswords(m_state, &m_diskEntryNames)) &&
             write("phonebook", m_phonebookText, phonebook);
        if (ok)
            m_diskEntryNames = EntryNames(m_state);
    }
    // Skipped after a failure above, since the password of a new entry would otherwise reach the
    // disk without its entry.
    ok = ok && write("passwords", m_passwordsText, FormatPasswords(m_state, nullptr));
    // The call stands before "&& ok", so the remaining files are written even if an earlier one
    // failed; the result is still false.
    ok = write("connections", m_connectionsText, FormatConnections(m_state)) && ok;
    ok = write("scenarios", m_scenariosText, FormatScenarios(m_state)) && ok;
    ok = write("settings", m_settingsText, FormatSettings(m_state)) && ok;
    return ok;
}
uint32_t RasPutEntry(RasState& s, const std::string& name, const DvRasEntry& record)
{
    // Creates the entry or overwrites the one of that name. The checks come before the first
    // change, so a refusal leaves s as it was. The name rules apply to new entries only.
    RasEntryRecord* e = s.FindEntry(name);
    if (!e && !RasNameRules::IsValid(name))
        return DVRAS_ERROR_INVALID_NAME;
    const std::string deviceName = RasFieldText(record.deviceName);
    const std::string deviceType = RasFieldText(record.deviceType);
    const RasDeviceRecord* device = s.FindDevice(deviceName);
    // The device must be one the service offers, by its exact name; the type may be empty or
    // differ in case.
    if (!device || (!deviceType.empty() && !EqualsNoCase(deviceType, device->type)))
        return DVRAS_ERROR_INVALID_PARAMETER;
    if (!e)
    {
        // Adding may move the entries in memory, so pointers to them taken earlier are no longer
        // valid.
        s.entries.emplace_back();
        e = &s.entries.back();
        e->name = name;
    }
    // User name, domain and the password flag are not part of this update and keep their values in
    // an existing entry.
    e->options = record.options;
    e->countryId = record.countryId;
    e->countryCode = record.countryCode;
    e->areaCode = RasFieldText(record.areaCode);
    e->localNumber = RasFieldText(record.localNumber);
    e->ipAddress = record.ipAddress;
    e->dnsAddress = record.dnsAddress;
    e->dnsAddressAlt = record.dnsAddressAlt;
    e->winsAddress = record.winsAddress;
    e->winsAddressAlt = record.winsAddressAlt;
    e->netProtocols = record.netProtocols;
    e->framingProtocol = record.framingProtocol;
    e->script = RasFieldText(record.script);
    e->autoDialDll = RasFieldText(record.autoDialDll);
    e->autoDialFunction = RasFieldText(record.autoDialFunction);
    // An empty type is filled in from the device; otherwise the caller's spelling is kept.
    e->deviceType = deviceType.empty() ? device->type : deviceType;
    e->deviceName = deviceName;
    e->customDialDll = RasFieldText(record.customDialDll);
    return DVRAS_SUCCESS;
}
} // namespace platform
