#pragma once
#include "platform/base/BaseExport.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform
{
// Reads a whole file; false when it cannot be opened or read. A file larger
// than maxBytes is refused, so a damaged or hostile file cannot exhaust memory.
PLATFORM_BASE_API bool ReadWholeFile(const std::string& path, std::string& out,
                                     uint64_t maxBytes = 256u << 20);
// Appends and flushes to the disk before returning; creates the file with `mode`.
PLATFORM_BASE_API bool AppendAndFlush(const std::string& path, std::string_view data,
                                      unsigned mode = 0644);
// Replaces the file atomically: a temporary file beside it is written,
// flushed and renamed over it, so a crash leaves the old or the new file.
PLATFORM_BASE_API bool AtomicReplace(const std::string& path, std::string_view data,
                                     unsigned mode = 0644);

PLATFORM_BASE_API bool FileExists(const std::string& path);
PLATFORM_BASE_API bool IsDirectory(const std::string& path);
PLATFORM_BASE_API bool RemoveFile(const std::string& path);
// Creates the folder and its parents, new ones with `mode`.
PLATFORM_BASE_API bool MakeDirectories(const std::string& path, unsigned mode = 0755);
PLATFORM_BASE_API int64_t FileSize(const std::string& path);

// Joins with "/" and turns the Windows separators of the stored paths into "/".
PLATFORM_BASE_API std::string JoinPath(std::string_view dir, std::string_view name);
PLATFORM_BASE_API std::string NativePath(std::string_view path);
PLATFORM_BASE_API std::string DirName(std::string_view path);
PLATFORM_BASE_API std::string BaseName(std::string_view path);

// The emulated machine: $DALVANO_ROOT, else ~/.local/share/dalvano.
PLATFORM_BASE_API std::string RootDir();
} // namespace platform
