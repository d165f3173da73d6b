#include "tariffs/LogFile.h"

#include "platform/base/Files.h"
#include "platform/base/UserMessage.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* kWriteFailed =
    "Das Rechnungsprotokoll kann nicht geschrieben werden.\xDC"
    "berpr\xFC"
    "fen\r\nSie Bitte Ihre Nutzerrechte auf das Dalvano Programmverzeichnis.";
constexpr const char* kCaption = "Dalvano 3.0";

// Opens the file and takes its lock; -1 when it cannot be opened (`missing`
// tells whether it is not there). A rewrite replaces the file while others
// wait for the lock of the old one, so after the wait the name must still
// lead to the file that was locked.
int OpenLocked(const std::string& path, bool& missing)
{
    missing = false;
    for (;;)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
        {
            missing = errno == ENOENT;
            return -1;
        }
        int rc = 0;
        do
            rc = ::flock(fd, LOCK_EX);
        while (rc != 0 && errno == EINTR);
        struct stat held
        {
        };
        struct stat named
        {
        };
        if (rc == 0 && ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return fd;
        ::close(fd);
        if (rc != 0)
            return -1;
    }
}
} // namespace

bool CLogFile::Create()
{
    const int fd = ::open(platform::NativePath(m_strPath).c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool CLogFile::CreateIfMissing()
{
    const std::string path = platform::NativePath(m_strPath);
    // an existing file counts even when it cannot be written
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool CLogFile::AppendText(const std::string& text)
{
    const std::string path = platform::NativePath(m_strPath);
    // appending never creates the file: a missing one is a fault of the caller
    bool missing = false;
    const int lock = platform::FileExists(path) ? OpenLocked(path, missing) : -1;
    const bool ok = lock >= 0 && platform::AppendAndFlush(path, text);
    if (lock >= 0)
        ::close(lock);
    if (!ok)
        platform::ShowUserMessage(kWriteFailed, kCaption, platform::MessageIcon::Information);
    return ok;
}

bool CLogFile::Rewrite(uint64_t maxBytes,
                       const std::function<std::string(const std::string&)>& rewrite)
{
    const std::string path = platform::NativePath(m_strPath);
    bool missing = false;
    const int lock = OpenLocked(path, missing);
    if (lock < 0)
        return missing;
    std::string text;
    const bool ok = platform::ReadWholeFile(path, text, maxBytes) &&
                    platform::AtomicReplace(path, rewrite(text));
    ::close(lock);
    return ok;
}

bool CLogFile::ReadByte(char& byte)
{
    const int fd = ::open(platform::NativePath(m_strPath).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t got = ::read(fd, &byte, 1);
    ::close(fd);
    return got == 1;
}
