#pragma once
#include "platform/base/BaseExport.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{
// Reads a whole file; false when it cannot be opened or read. A file larger
// than maxBytes is refused, so a damaged or hostile file cannot exhaust memory.
PLATFORM_BASE_API bool ReadWholeFile(const std::string& path, std::string& out,
                                     uint64_t maxBytes = 256u << 20);
// Writes all of data to fd, going on after a signal; false on an error.
PLATFORM_BASE_API bool WriteAll(int fd, std::string_view data);
// Appends and flushes to the disk before returning; creates the file with `mode`.
PLATFORM_BASE_API bool AppendAndFlush(const std::string& path, std::string_view data,
                                      unsigned mode = 0644);
// Replaces the file atomically: a temporary file beside it is written,
// flushed and renamed over it, so a crash leaves the old or the new file.
// The temporary file has no name until the rename where the file system
// allows it; where not, it names its writer (see OwnedTemp), and what a
// killed writer left is removed by a later write once the writer is gone.
PLATFORM_BASE_API bool AtomicReplace(const std::string& path, std::string_view data,
                                     unsigned mode = 0644);

PLATFORM_BASE_API bool FileExists(const std::string& path);
PLATFORM_BASE_API bool IsDirectory(const std::string& path);
PLATFORM_BASE_API bool RemoveFile(const std::string& path);
// Creates the folder and its parents, new ones with `mode`.
PLATFORM_BASE_API bool MakeDirectories(const std::string& path, unsigned mode = 0755);
PLATFORM_BASE_API int64_t FileSize(const std::string& path);

// Copies a file over `to`, replacing what is there: the copy is written
// beside the target and renamed over it, so the target is either the old
// file or the whole new one. Keeps the source's permission bits and
// modification time, as the system's copy of a file does. The copy on its
// way names its writer ("<to>.tmp-<pid>-XXXXXX"); what a killed copy left
// beside the target is removed by the next copy to it.
PLATFORM_BASE_API bool CopyFile(const std::string& from, const std::string& to);
// Renames a file, replacing a file of the new name in one step. Across file
// systems the file is copied and the original removed. Folders are refused.
PLATFORM_BASE_API bool RenameFile(const std::string& from, const std::string& to);

// Modification time in seconds since 1 January 1970 UTC.
PLATFORM_BASE_API bool GetModificationTime(const std::string& path, int64_t& unixSeconds);
PLATFORM_BASE_API bool SetModificationTime(const std::string& path, int64_t unixSeconds);

// One entry of a folder. A symbolic link is never a folder here, so a walk
// over folders does not leave the tree it was given.
struct PLATFORM_BASE_API FolderEntry
{
    std::string name;
    bool isFolder = false;
    bool operator==(const FolderEntry&) const = default;
};
// The entries of a folder, hidden ones included, without "." and "..",
// sorted by name.
PLATFORM_BASE_API bool ListFolder(const std::string& path, std::vector<FolderEntry>& out);
// Removes a folder only when it is empty.
PLATFORM_BASE_API bool RemoveEmptyFolder(const std::string& path);

// What a file is, whatever name it is reached by: device and inode.
struct PLATFORM_BASE_API FileIdentity
{
    uint64_t device = 0;
    uint64_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};
PLATFORM_BASE_API bool IdentifyFile(const std::string& path, FileIdentity& id);

// Why OpenPlainFile refused a path.
enum class PlainFileFault
{
    None,
    Link,       // a symbolic link, dangling or not
    NotPlain,   // something else than a regular file, another user's, or one with a second name
    OpenFailed, // nothing stands in its way, the open itself failed (errno tells)
};
// Opens a file (open(2) flags and mode; O_NOFOLLOW, O_CLOEXEC and
// O_NONBLOCK are added) only as a plain file of this user with one name, so
// what is written to it lands in no other file: a link in its place, a
// FIFO, a folder, another user's file or a second hard link of another
// file is refused. The descriptor, or -1 and the fault; `info` gets the
// file's status.
PLATFORM_BASE_API int OpenPlainFile(const std::string& path, int flags, unsigned mode,
                                    PlainFileFault& fault, struct stat* info = nullptr);

// Joins with "/" and turns the Windows separators of the stored paths into "/".
PLATFORM_BASE_API std::string JoinPath(std::string_view dir, std::string_view name);
PLATFORM_BASE_API std::string NativePath(std::string_view path);
PLATFORM_BASE_API std::string DirName(std::string_view path);
PLATFORM_BASE_API std::string BaseName(std::string_view path);

// The emulated machine: $DALVANO_ROOT, else ~/.local/share/dalvano.
PLATFORM_BASE_API std::string RootDir();
} // namespace platform
