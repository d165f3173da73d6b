#pragma once
#include <cstdint>
#include <string>
#include <string_view>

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

// Joins with "/" and turns the Windows separators of the stored paths into "/".
std::string JoinPath(std::string_view dir, std::string_view name);
std::string NativePath(std::string_view path);
std::string DirName(std::string_view path);
std::string BaseName(std::string_view path);

// The emulated machine: $DALVANO_ROOT, else ~/.local/share/dalvano.
std::string RootDir();
} // namespace platform
