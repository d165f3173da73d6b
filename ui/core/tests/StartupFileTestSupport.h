#pragma once
// Startup files as a dialer may leave them: names that hold "\" or "..", a
// link that loops, one that leads nowhere, a folder. "Datei löschen" must
// delete each of the first four itself and keep the folder, saying why.
#include "platform/base/Files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ui_core_test
{
struct HostileStartupFile
{
    std::string name;
    bool deleted;
    std::string why; // the reason the message gives when it stays
};

inline const std::vector<HostileStartupFile>& HostileStartupFiles()
{
    static const std::vector<HostileStartupFile> files = {
        {"..\\Opfer.txt", true, ""},
        {"\\Notiz.desktop", true, ""},
        {"Schleife.desktop", true, ""},
        {"Tot.desktop", true, ""},
        {"Ordner", false, "Es ist ein Ordner."},
    };
    return files;
}

// A file of that very path: no separator turned, as a program outside writes it.
inline bool WriteRawFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool ok = fd >= 0 && ::write(fd, "[Desktop Entry]\n", 16) == 16;
    return ::close(fd) == 0 && ok;
}

// The hostile files in the folder, and beside it the files their names
// would lead to elsewhere: the folder's parent's "Opfer.txt" and the
// folder's own "Notiz.desktop" (written by the caller when it wants them
// known before the others).
inline void MakeHostileStartupFiles(const std::string& folder)
{
    ASSERT_TRUE(WriteRawFile(folder + "/..\\Opfer.txt"));
    ASSERT_TRUE(WriteRawFile(folder + "/\\Notiz.desktop"));
    ASSERT_EQ(0, ::symlink("Schleife.desktop", (folder + "/Schleife.desktop").c_str()));
    ASSERT_EQ(0, ::symlink("/nirgends/tot", (folder + "/Tot.desktop").c_str()));
    ASSERT_TRUE(platform::MakeDirectories(folder + "/Ordner"));
}

// No directory entry of that name is left, not even a link.
inline bool IsGone(const std::string& path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) != 0;
}
} // namespace ui_core_test
