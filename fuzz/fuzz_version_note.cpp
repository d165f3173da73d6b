// The version note of a program file: any bytes as the file.
#include "platform/shell/VersionNote.h"

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // the reader takes a path; written plainly, no flush to the disk
    static const std::string path = "/tmp/dalvano-fuzz-note-" + std::to_string(::getpid());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (!written)
        return 0;
    std::map<std::string, std::string> strings;
    if (platform::ReadVersionStrings(path, strings))
    {
        std::string text;
        platform::LookupVersionText(strings, "FileVersion", text);
        platform::LookupVersionText(strings, "ProductVersion", text);
    }
    return 0;
}
