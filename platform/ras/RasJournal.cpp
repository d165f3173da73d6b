/*
 * Appends one line per call to a journal shared by processes, and reads it back as records. Append
 * formats the line first, then takes a lock file, trims the journal if the new line would push it
 * past the limit, and appends. Read takes no lock and turns the fields of each parsed line back
 * into a record.
 */
#include "platform/ras/RasJournal.h"

#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/ras/RasRecordCodec.h"
#include "platform/ras/RasState.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform
{
namespace
{
// The journal keeps the newest calls: past its limit the older half goes.
constexpr uint64_t kJournalLimitBytes = 1u << 20;
constexpr uint64_t kJournalKeptBytes = kJournalLimitBytes / 2;

// Appenders and the trimming take turns on this lock, so no line is lost
// to a file that is being replaced.
class JournalLock
{
  public:
    JournalLock()
    {
        // The lock has a file of its own: a lock on the journal would stay with the old file once
        // KeepTail puts a new one in its place.
        m_fd = ::open(JoinPath(RasStateStore::Folder(), "journal.lock").c_str(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        int rc;
        do
            rc = ::flock(m_fd, LOCK_EX);
        while (rc != 0 && errno == EINTR);
    }
    ~JournalLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    JournalLock(const JournalLock&) = delete;
    JournalLock& operator=(const JournalLock&) = delete;

  private:
    int m_fd = -1;
};

// Replaces the journal by its newest whole lines.
void KeepTail(const std::string& path, uint64_t size)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::string tail(kJournalKeptBytes, '\0');
    // With 1048500 bytes the copy starts at 1048500 - 524288 = 524212, usually in the middle of a
    // line.
    const uint64_t from = size > tail.size() ? size - tail.size() : 0;
    const ssize_t n = ::pread(fd, tail.data(), tail.size(), static_cast<off_t>(from));
    ::close(fd);
    if (n <= 0)
        return;
    tail.resize(static_cast<size_t>(n));
    // Drops everything up to the first line end, since that piece may be half a line. Without a
    // line end nothing is kept.
    const size_t lineEnd = tail.find('\n');
    tail.erase(0, lineEnd == std::string::npos ? tail.size() : lineEnd + 1);
    AtomicReplace(path, tail, 0600);
}
} // namespace

void RasJournal::Append(const std::string& operation, const std::string& entry,
                        const std::string& number, const std::string& user, uint32_t result)
{
    const std::string line = RasRecordCodec::Line(
        {{"time", FormatC("%llu", static_cast<unsigned long long>(RasNowMs()))},
         {"pid", FormatC("%d", static_cast<int>(::getpid()))},
         {"op", operation},
         {"entry", entry},
         {"number", number},
         {"user", user},
         {"result", FormatC("%u", result)}});
    // The folder must exist before JournalLock creates its file in it.
    MakeDirectories(RasStateStore::Folder(), 0700);
    const std::string path = RasStateStore::JournalPath();
    JournalLock lock;
    const int64_t size = FileSize(path);
    // The new line counts too: 1048500 bytes plus a line of 100 exceed 1048576, so the trimming
    // comes first.
    if (size > 0 && static_cast<uint64_t>(size) + line.size() > kJournalLimitBytes)
        KeepTail(path, static_cast<uint64_t>(size));
    AppendAndFlush(path, line, 0600);
}

std::vector<RasJournalRecord> RasJournal::Read()
{
    std::vector<RasJournalRecord> records;
    std::string text;
    // A journal that cannot be read gives an empty list, not an error.
    if (!ReadWholeFile(RasStateStore::JournalPath(), text, 64u << 20))
        return records;
    for (const auto& f : RasRecordCodec::ParseLines(text))
    {
        auto get = [&](const char* key)
        {
            auto it = f.find(key);
            // A key missing from the line reads as empty text.
            return it == f.end() ? std::string() : it->second;
        };
        RasJournalRecord r;
        r.timeMs = static_cast<uint64_t>(ParseInt64(get("time")));
        r.pid = ParseInt(get("pid"));
        r.operation = get("op");
        r.entry = get("entry");
        r.number = get("number");
        r.user = get("user");
        r.result = static_cast<uint32_t>(ParseInt64(get("result")));
        records.push_back(std::move(r));
    }
    return records;
}
} // namespace platform
