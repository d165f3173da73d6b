/*
 * Reads, writes, copies, moves and lists files through POSIX calls, and takes paths apart.
 * AtomicReplace fills a nameless file, flushes it and renames it into place, so a reader finds the
 * old content or the new, not a mixture. Where nameless files are not to be had, and in CopyFile,
 * an OwnedTemp does that work. AppendAndFlush instead writes to the file itself. The path
 * functions work on text alone and do not look at the disk.
 */
#include "platform/base/Files.h"

#include "platform/base/OwnedTemp.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
bool WriteAll(int fd, std::string_view data)
{
    size_t done = 0;
    // write may take just part of the data, so the loop goes on from what is done. Empty data
    // succeeds without a call.
    while (done < data.size())
    {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

namespace
{
// A rename outlasts a power failure once the folder holding the name is flushed too. Errors are
// passed over, because the new file is already in place by then.
void SyncDirectory(const std::string& dir)
{
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool ReadWholeFile(const std::string& path, std::string& out, uint64_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    // Refuses a folder or device, and a file over the limit before a byte of it is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) > maxBytes)
    {
        ::close(fd);
        return false;
    }
    std::string data;
    data.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;)
    {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<size_t>(n));
        // The file may have grown since fstat, so the limit is checked again on what was really
        // read.
        if (data.size() > maxBytes)
        {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    // The caller's text changes on success alone; a failed read leaves it as it was.
    out.swap(data);
    return true;
}

bool AppendAndFlush(const std::string& path, std::string_view data, unsigned mode)
{
    // The mode matters just when the file is created, and the umask still cuts it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    // The file is closed even after a failure, and an error from close counts, since some file
    // systems report a failed write that late.
    return ::close(fd) == 0 && ok;
}

namespace
{
// The name that a file without a name takes for the moment of its rename:
// its target's name, ".tmp" and six letters or digits.
constexpr char kTempLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kTempSuffixLength = 6;
// The temporary files beside a target that name their writer.
constexpr const char* kTempTag = "tmp";

std::string TempName(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    unsigned char bytes[kTempSuffixLength];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    {
        // Without random bytes the counter still gives two calls in the same second different
        // seeds.
        const uint64_t seed = (uint64_t(::getpid()) << 32) ^ uint64_t(::time(nullptr)) ^ ++counter;
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(seed >> (8 * i));
    }
    std::string name = path + ".tmp";
    for (unsigned char b : bytes)
        name += kTempLetters[b % (sizeof kTempLetters - 1)];
    return name;
}

// Writes the data into a file without a name, which a killed writer
// cannot leave behind, and renames it into place through a name that
// exists only for that moment. -1: the file system has no such files.
int ReplaceThroughUnnamed(const std::string& path, std::string_view data, unsigned mode)
{
    const std::string dir = DirName(path);
    const int fd =
        ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode & 07777);
    if (fd < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? -1 : 0;
    // The umask cut the mode given to open, so it is set again in full. The flush has to come
    // before the rename, or a crash could leave the target's name on a file without its data.
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, data) || ::fsync(fd) != 0)
    {
        ::close(fd);
        return 0;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::string tmp;
    int linked = -1;
    // linkat does not replace an existing file, which is why the target is reached through a
    // second name and a rename. A name already taken costs one of the 100 tries; another error
    // ends them.
    for (int attempt = 0; attempt < 100 && linked != 0; ++attempt)
    {
        tmp = TempName(path);
        // AT_SYMLINK_FOLLOW links the open file behind the /proc entry, not the entry itself.
        linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno != EEXIST)
            break;
    }
    // Kept now, because close may overwrite errno.
    const int linkError = errno;
    if (::close(fd) != 0 && linked == 0)
    {
        ::unlink(tmp.c_str());
        return 0;
    }
    if (linked != 0) // no /proc to link through
        return linkError == ENOENT || linkError == EPERM ? -1 : 0;
    if (::rename(tmp.c_str(), path.c_str()) != 0)
    {
        ::unlink(tmp.c_str());
        return 0;
    }
    return 1;
}
} // namespace

bool AtomicReplace(const std::string& path, std::string_view data, unsigned mode)
{
    // what writers of the file left when they were killed before their rename
    SweepOldTemps(path, kTempTag);
    const int unnamed = ReplaceThroughUnnamed(path, data, mode);
    if (unnamed >= 0)
    {
        if (unnamed == 1)
            SyncDirectory(DirName(path));
        return unnamed == 1;
    }
    // no unnamed files here: a named one, swept by the next writer if we die
    OwnedTemp tmp(path, kTempTag);
    tmp.SetDurable(true);
    // The chain stops at the first failure, so Commit is reached with the data written in full.
    return tmp.IsOpen() && tmp.Write(data.data(), data.size()) && tmp.Commit(mode);
}

bool FileExists(const std::string& path)
{
    struct stat st
    {
    };
    // stat follows links, so a link to a regular file counts as one.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

bool MakeDirectories(const std::string& path, unsigned mode)
{
    if (path.empty())
        return false;
    if (IsDirectory(path))
        return true;
    const std::string parent = DirName(path);
    // Missing parents are made first, from the top down: with just "a" there, "a/b/c" makes "a/b"
    // and then itself. A bare name has an empty parent and needs none.
    if (!parent.empty() && parent != path && !IsDirectory(parent) && !MakeDirectories(parent, mode))
        return false;
    return ::mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

int64_t FileSize(const std::string& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool CopyFile(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st
    {
    };
    // A folder as the target is refused before a temporary file is made for it.
    bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) && !IsDirectory(to);
    if (ok)
    {
        // named by its writer, so that what a killed copy left is swept
        SweepOldTemps(to);
        OwnedTemp tmp(to, kTempTag);
        tmp.SetDurable(true);
        ok = tmp.IsOpen();
        char buf[65536];
        while (ok)
        {
            const ssize_t n = ::read(in, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            // Zero is the end of the file; a negative count is a read error, which leaves ok false
            // and keeps Commit from running.
            if (n <= 0)
            {
                ok = n == 0;
                break;
            }
            ok = tmp.Write(buf, static_cast<size_t>(n));
        }
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        // The times are set after the last write, which would otherwise move the modification time
        // on.
        ok = ok && ::futimens(tmp.Fd(), times) == 0 && tmp.Commit(st.st_mode & 07777);
    }
    ::close(in);
    return ok;
}

bool RenameFile(const std::string& from, const std::string& to)
{
    struct stat st
    {
    };
    // lstat looks at a link itself, so a link can be renamed even when its target is gone. Folders
    // are refused on both sides.
    if (::lstat(from.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || IsDirectory(to))
        return false;
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    // rename cannot cross file systems. There a regular file is copied, and the original goes
    // after the copy has succeeded; if removing it fails, the result is false and both files
    // exist.
    return errno == EXDEV && S_ISREG(st.st_mode) && CopyFile(from, to) && RemoveFile(from);
}

bool GetModificationTime(const std::string& path, int64_t& unixSeconds)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // The fraction of a second is dropped.
    unixSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    return true;
}

bool SetModificationTime(const std::string& path, int64_t unixSeconds)
{
    struct timespec times[2]{};
    times[0].tv_nsec = UTIME_OMIT; // the access time stays
    times[1].tv_sec = static_cast<time_t>(unixSeconds);
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool ListFolder(const std::string& path, std::vector<FolderEntry>& out)
{
    // Cleared before the folder is opened, so a failure leaves an empty list and not an old one.
    out.clear();
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return false;
    while (const dirent* e = ::readdir(dir))
    {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        bool folder = e->d_type == DT_DIR;
        // Some file systems give no type with the entry, so it is looked up. A link to a folder is
        // listed as no folder either way.
        if (e->d_type == DT_UNKNOWN)
        {
            struct stat st
            {
            };
            folder = ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                     S_ISDIR(st.st_mode);
        }
        out.push_back({name, folder});
    }
    ::closedir(dir);
    // readdir promises no order. This one goes by bytes, so "B" comes before "a".
    std::sort(out.begin(), out.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return true;
}

bool RemoveEmptyFolder(const std::string& path)
{
    // rmdir refuses a folder that still has entries.
    return ::rmdir(path.c_str()) == 0;
}

// Returns a descriptor for a regular file that belongs to the effective user and has a single hard
// link, or -1 with the reason in fault. The checks use the open descriptor, so they hold for the
// very file returned even if the path changes meanwhile.
int OpenPlainFile(const std::string& path, int flags, unsigned mode, PlainFileFault& fault,
                  struct stat* info)
{
    // O_NONBLOCK: a FIFO in the file's place does not hold the open up
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
    struct stat st
    {
    };
    if (fd < 0)
    {
        // The lstat below may change errno, and the caller is to get the one from open.
        const int error = errno;
        // O_NOFOLLOW reports a link at the end of the path as ELOOP. Other things fail with errors
        // of their own, such as a folder opened for writing, so lstat tells what stands there.
        if (error == ELOOP)
            fault = PlainFileFault::Link;
        else if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            fault = S_ISLNK(st.st_mode) ? PlainFileFault::Link : PlainFileFault::NotPlain;
        else
            fault = PlainFileFault::OpenFailed;
        errno = error;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_nlink != 1)
    {
        ::close(fd);
        fault = PlainFileFault::NotPlain;
        return -1;
    }
    fault = PlainFileFault::None;
    // Filled on success alone, from the same fstat that the checks used.
    if (info)
        *info = st;
    return fd;
}

bool IdentifyFile(const std::string& path, FileIdentity& id)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // An inode number is unique within one device, so two paths lead to the same file when both
    // values match.
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

std::string NativePath(std::string_view path)
{
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

std::string JoinPath(std::string_view dir, std::string_view name)
{
    std::string d = NativePath(dir);
    std::string n = NativePath(name);
    // Stops at one character, so a root "/" is not emptied. "a/b//" and "/c" join as "a/b/c".
    while (d.size() > 1 && d.back() == '/')
        d.pop_back();
    size_t start = 0;
    while (start < n.size() && n[start] == '/')
        ++start;
    // Without a folder the name stays relative, its leading slashes gone.
    if (d.empty())
        return n.substr(start);
    return d + "/" + n.substr(start);
}

std::string DirName(std::string_view path)
{
    const std::string p = NativePath(path);
    const size_t slash = p.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    // "/etc" has the root as its folder; an empty result is kept for names without a slash.
    if (slash == 0)
        return "/";
    return p.substr(0, slash);
}

std::string BaseName(std::string_view path)
{
    const std::string p = NativePath(path);
    const size_t slash = p.find_last_of('/');
    // A path that ends in a slash has an empty base name.
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string RootDir()
{
    // A variable set to nothing counts as unset. DALVANO_ROOT is taken as it stands, while HOME,
    // or /tmp in its place, gets the fixed subfolder.
    if (const char* root = std::getenv("DALVANO_ROOT"); root && *root)
        return root;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/dalvano";
}
} // namespace platform
