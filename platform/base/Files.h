#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{
// Reads a whole file; false when it cannot be opened or read. A file larger
// than maxBytes is refused, so a damaged or hostile file cannot exhaust memory.
bool ReadWholeFile(const std::string& path, std::string& out, uint64_t maxBytes = 256u << 20);
// Appends and flushes to the disk before returning; creates the file with `mode`.
bool AppendAndFlush(const std::string& path, std::string_view data, unsigned mode = 0644);
// Replaces the file atomically: a temporary file beside it is written,
// flushed and renamed over it, so a crash leaves the old or the new file.
// The temporary file has no name until the rename where the file system
// allows it; where not, one that a killed writer left is removed by a later
// write once it is a minute old.
bool AtomicReplace(const std::string& path, std::string_view data, unsigned mode = 0644);

bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);
bool RemoveFile(const std::string& path);
// Creates the folder and its parents, new ones with `mode`.
bool MakeDirectories(const std::string& path, unsigned mode = 0755);
int64_t FileSize(const std::string& path);

// Copies a file over `to`, replacing what is there: the copy is written
// beside the target and renamed over it, so the target is either the old
// file or the whole new one. Keeps the source's permission bits and
// modification time, as the system's copy of a file does.
bool CopyFile(const std::string& from, const std::string& to);
// Renames a file, replacing a file of the new name in one step. Across file
// systems the file is copied and the original removed. Folders are refused.
bool RenameFile(const std::string& from, const std::string& to);

// Modification time in seconds since 1 January 1970 UTC.
bool GetModificationTime(const std::string& path, int64_t& unixSeconds);
bool SetModificationTime(const std::string& path, int64_t unixSeconds);

// One entry of a folder. A symbolic link is never a folder here, so a walk
// over folders does not leave the tree it was given.
struct FolderEntry
{
    std::string name;
    bool isFolder = false;
    bool operator==(const FolderEntry&) const = default;
};
// The entries of a folder, hidden ones included, without "." and "..",
// sorted by name.
bool ListFolder(const std::string& path, std::vector<FolderEntry>& out);
// Removes a folder only when it is empty.
bool RemoveEmptyFolder(const std::string& path);

// What a file is, whatever name it is reached by: device and inode.
struct FileIdentity
{
    uint64_t device = 0;
    uint64_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};
bool IdentifyFile(const std::string& path, FileIdentity& id);

// Joins with "/" and turns the Windows separators of the stored paths into "/".
std::string JoinPath(std::string_view dir, std::string_view name);
std::string NativePath(std::string_view path);
std::string DirName(std::string_view path);
std::string BaseName(std::string_view path);

// The emulated machine: $DALVANO_ROOT, else ~/.local/share/dalvano.
std::string RootDir();
} // namespace platform
