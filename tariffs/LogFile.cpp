#include "tariffs/LogFile.h"

#include "platform/base/Files.h"
#include "platform/base/UserMessage.h"

#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr const char* kWriteFailed =
    "Das Rechnungsprotokoll kann nicht geschrieben werden.\xDC"
    "berpr\xFC"
    "fen\r\nSie Bitte Ihre Nutzerrechte auf das Dalvano Programmverzeichnis.";
constexpr const char* kCaption = "Dalvano 3.0";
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
    if (!platform::FileExists(path) || !platform::AppendAndFlush(path, text))
    {
        platform::ShowUserMessage(kWriteFailed, kCaption, platform::MessageIcon::Information);
        return false;
    }
    return true;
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
