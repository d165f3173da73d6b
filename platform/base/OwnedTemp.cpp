/*
 * Writes a file under a temporary name beside its target, renames it into place, and clears away
 * what dead writers left. OwnedTemp sweeps and creates the file in its constructor, takes data
 * through Write and publishes it with Commit; without a successful Commit the destructor deletes
 * it. The writer's pid stands in the name, so the sweeps ask the system whether that process still
 * exists. Names without a pid are judged by their age and by whether a process holds them open.
 */
#include "platform/base/OwnedTemp.h"

#include "platform/base/Files.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
// Equals the run of X that mkostemp fills in, so WriterOf accepts names made either way.
constexpr size_t kSuffixLength = 6;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// While a durable file is written, its pages go to the disk every so many
// bytes, not all at the final flush.
constexpr uint64_t kWritebackBytes = 1u << 20;

std::string Prefix(const std::string& target, const char* tag)
{
    // Only the last part of the path, because readdir returns names without their folder.
    return BaseName(target) + "." + tag + "-";
}

std::string Folder(const std::string& target)
{
    const std::string dir = DirName(target);
    // A target without a folder part lies in the current directory, and opendir would fail on an
    // empty path.
    return dir.empty() ? "." : dir;
}

// The writer's pid of a name "<prefix><pid>-XXXXXX"; 0 when the name is not one.
pid_t WriterOf(const char* name, const std::string& prefix)
{
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
        return 0;
    const char* at = name + prefix.size();
    pid_t pid = 0;
    const char* digits = at;
    // Nine digits at most keep pid from overflowing; a longer run then fails the test for '-' and
    // the name is not taken as ours.
    while (std::isdigit(static_cast<unsigned char>(*at)) && at - digits < 9)
        pid = pid * 10 + (*at++ - '0');
    if (at == digits || *at != '-' || std::strlen(at + 1) != kSuffixLength)
        return 0;
    for (const char* c = at + 1; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)))
            return 0;
    return pid;
}

// Signal 0 delivers nothing and just checks that the process exists. A failure other than ESRCH,
// such as EPERM for another user's process, counts as still running, so its file stays.
bool Gone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A writer of an earlier version is gone this long after its last write.
constexpr time_t kOldTempQuietSeconds = 60;

// The part of the name before an earlier version's temporary suffix, or
// empty when it has none: ".tmpXXXXXX", ".part-XXXXXX", and with `bare`
// ".part".
std::string OldTempBase(const std::string& name, bool bare)
{
    const auto tailIsSuffix = [&name](size_t at)
    {
        if (name.size() - at != kSuffixLength)
            return false;
        for (size_t i = at; i < name.size(); ++i)
            if (!std::isalnum(static_cast<unsigned char>(name[i])))
                return false;
        return true;
    };
    for (const char* mark : {".tmp", ".part-"})
    {
        const size_t length = std::strlen(mark);
        // The strict comparison leaves at least one character of base, since an empty result means
        // no match. "a.db.tmpAb12Cd" has 14 characters: the last 6 are the suffix, the 4 before
        // them the mark, and "a.db" is returned.
        if (name.size() > length + kSuffixLength &&
            name.compare(name.size() - kSuffixLength - length, length, mark) == 0 &&
            tailIsSuffix(name.size() - kSuffixLength))
            return name.substr(0, name.size() - kSuffixLength - length);
    }
    if (bare && name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0)
        return name.substr(0, name.size() - 5);
    return {};
}

// Whether any process we may look at has the file open.
bool HeldOpen(dev_t device, ino_t inode)
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return true; // nobody can tell: it stays
    bool held = false;
    while (const dirent* p = ::readdir(proc))
    {
        if (!std::isdigit(static_cast<unsigned char>(p->d_name[0])))
            continue;
        const std::string fds = std::string("/proc/") + p->d_name + "/fd";
        DIR* open = ::opendir(fds.c_str());
        // The process has ended meanwhile or may not be looked at; the search goes on with the
        // others.
        if (!open)
            continue;
        while (const dirent* f = ::readdir(open))
        {
            struct stat st
            {
            };
            // The entries here are links, and without AT_SYMLINK_NOFOLLOW the status is that of
            // the open file itself. Device and inode are compared because the file may have been
            // opened by another name.
            if (f->d_name[0] != '.' && ::fstatat(::dirfd(open), f->d_name, &st, 0) == 0 &&
                st.st_dev == device && st.st_ino == inode)
            {
                held = true;
                break;
            }
        }
        ::closedir(open);
        if (held)
            break;
    }
    ::closedir(proc);
    return held;
}

// The owned temporary's writer, of any tag: the pid of "<x>.<tag>-<pid>-XXXXXX".
pid_t AnyWriterOf(const char* name)
{
    // Works from the end, since the target's own name may hold dots and dashes. In
    // "a.db.tmp-42-Ab12Cd" dash is the last '-', start steps back over 42 to the '-' before it,
    // and dot steps back over the letters of the tag. WriterOf then gets "tmp-42-Ab12Cd" with the
    // prefix "tmp-" and returns 42. A tag with anything but letters is not recognised.
    const char* dash = std::strrchr(name, '-');
    if (!dash || dash == name)
        return 0;
    const char* start = dash - 1;
    while (start > name && std::isdigit(static_cast<unsigned char>(*start)))
        --start;
    if (*start != '-')
        return 0;
    const char* dot = start - 1;
    while (dot > name && std::isalpha(static_cast<unsigned char>(*dot)))
        --dot;
    if (*dot != '.' || dot == name || dot + 1 == start)
        return 0;
    return WriterOf(dot + 1, std::string(dot + 1, start + 1));
}

// Removes the entry when it is a regular file of this user that `gone` lets go.
bool RemoveIf(DIR* folder, const char* name, const std::function<bool(const struct stat&)>& gone)
{
    struct stat st
    {
    };
    // The order matters: links and other users' files drop out before gone is asked, which may
    // walk all of /proc, and the removal comes last.
    return ::fstatat(::dirfd(folder), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid == ::geteuid() && gone(st) && ::unlinkat(::dirfd(folder), name, 0) == 0;
}

bool OldTempGone(const struct stat& st)
{
    // The age is tested first because it is cheap; HeldOpen runs just for files that have been
    // quiet long enough.
    return ::time(nullptr) - st.st_mtime > kOldTempQuietSeconds && !HeldOpen(st.st_dev, st.st_ino);
}
} // namespace

int SweepOldTemps(const std::string& target, const char* tag)
{
    DIR* folder = ::opendir(Folder(target).c_str());
    if (!folder)
        return 0;
    const std::string base = BaseName(target);
    const std::string prefix = tag ? Prefix(target, tag) : std::string();
    const pid_t self = ::getpid();
    int removed = 0;
    while (const dirent* e = ::readdir(folder))
    {
        const pid_t writer = tag ? WriterOf(e->d_name, prefix) : 0;
        // A name with a pid is judged by that process alone, never by age. This process's own
        // files are passed over, as another OwnedTemp here may still be writing one. Without a tag
        // writer is 0, so each name goes to the old-name test.
        if (writer > 0
                ? writer != self && Gone(writer) &&
                      RemoveIf(folder, e->d_name, [](const struct stat&) { return true; })
                : OldTempBase(e->d_name, true) == base && RemoveIf(folder, e->d_name, OldTempGone))
            ++removed;
    }
    ::closedir(folder);
    return removed;
}

int SweepAbandonedTemps(const std::string& folderPath)
{
    DIR* folder = ::opendir(folderPath.c_str());
    if (!folder)
        return 0;
    const pid_t self = ::getpid();
    int removed = 0;
    while (const dirent* e = ::readdir(folder))
    {
        const pid_t writer = AnyWriterOf(e->d_name);
        // Same choice as in SweepOldTemps, but with no target to compare against, so a plain
        // ".part" ending does not count as proof of a leftover.
        if (writer > 0 ? writer != self && Gone(writer) &&
                             RemoveIf(folder, e->d_name, [](const struct stat&) { return true; })
                       : !OldTempBase(e->d_name, false).empty() &&
                             RemoveIf(folder, e->d_name, OldTempGone))
            ++removed;
    }
    ::closedir(folder);
    return removed;
}

std::string OwnedTempName(const std::string& target, const char* tag)
{
    unsigned char bytes[kSuffixLength] = {};
    // rand steps in when the system gives no random bytes; the suffix has to differ between names,
    // not be secret.
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(std::rand());
    std::string name = target + "." + tag + "-" + std::to_string(::getpid()) + "-";
    // The - 1 leaves out the terminating zero, so the index runs from 0 to 61: a byte of 200 gives
    // 14, the letter 'O'.
    for (unsigned char b : bytes)
        name += kLetters[b % (sizeof kLetters - 1)];
    return name;
}

int SweepOwnedTemps(const std::string& target, const char* tag)
{
    DIR* folder = ::opendir(Folder(target).c_str());
    if (!folder)
        return 0;
    const std::string prefix = Prefix(target, tag);
    const pid_t self = ::getpid();
    int removed = 0;
    while (const dirent* e = ::readdir(folder))
    {
        const pid_t writer = WriterOf(e->d_name, prefix);
        // Skips names that do not fit the pattern as well as files this process may still be
        // writing.
        if (writer <= 0 || writer == self || !Gone(writer))
            continue;
        struct stat st
        {
        };
        if (::fstatat(::dirfd(folder), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::unlinkat(::dirfd(folder), e->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(folder);
    return removed;
}

OwnedTemp::OwnedTemp(const std::string& target, const char* tag) : m_target(target)
{
    SweepOwnedTemps(target, tag);
    std::string pattern = target + "." + tag + "-" + std::to_string(::getpid()) + "-XXXXXX";
    // mkostemp fills in the X's in place, so pattern then holds the real name. m_path stays empty
    // on failure, which tells the destructor there is nothing to remove.
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd >= 0)
        m_path = pattern;
}

OwnedTemp::~OwnedTemp()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_path.empty())
        ::unlink(m_path.c_str());
}

bool OwnedTemp::Write(const char* data, size_t size)
{
    if (m_fd < 0)
        return false;
    // write may take fewer bytes than asked, so the loop goes on from done; a signal before any
    // byte was written just repeats the call.
    for (size_t done = 0; done < size;)
    {
        const ssize_t n = ::write(m_fd, data + done, size - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    m_written += size;
    // With writes of 400 KiB the third brings the unflushed part to 1200 KiB and starts all of it
    // on its way. Progress is all that is at stake here, so the result is not checked; Commit's
    // fsync decides.
    if (m_durable && m_written - m_flushedTo >= kWritebackBytes)
    {
        // starts the pages on their way; the final flush waits for them
        ::sync_file_range(m_fd, static_cast<off_t>(m_flushedTo),
                          static_cast<off_t>(m_written - m_flushedTo), SYNC_FILE_RANGE_WRITE);
        m_flushedTo = m_written;
    }
    return true;
}

bool OwnedTemp::Commit(unsigned mode)
{
    if (m_fd < 0 || m_committed)
        return false;
    // The mode is set before the flush so that it reaches the disk too, and the flush comes before
    // the rename so that a crash cannot leave the target's name on unwritten data.
    bool ok = ::fchmod(m_fd, mode) == 0 && (!m_durable || ::fsync(m_fd) == 0);
    // close stands first so that it runs even when an earlier step failed.
    ok = ::close(m_fd) == 0 && ok;
    // Keeps the destructor from closing the descriptor twice, and makes later calls of Write or
    // Commit return false.
    m_fd = -1;
    if (!ok || ::rename(m_path.c_str(), m_target.c_str()) != 0)
        return false; // the destructor removes the file
    m_committed = true;
    if (m_durable)
    {
        // The rename is an entry in the folder, so the folder needs its own flush to survive a
        // crash. The new file is already in place by now, so a failure here does not change the
        // result.
        const int dir = ::open(Folder(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0)
        {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}
} // namespace platform
