#include "tariffs/LogFile.h"

#include "platform/base/Files.h"
#include "platform/base/UserMessage.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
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
int OpenLocked(const std::string& path, bool& missing, int access = O_RDONLY)
{
    missing = false;
    for (;;)
    {
        const int fd = ::open(path.c_str(), access | O_CLOEXEC);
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

bool ReadAt(int fd, uint64_t offset, uint64_t end, std::string& bytes)
{
    bytes.clear();
    if (offset >= end)
        return true;
    bytes.resize(static_cast<size_t>(end - offset));
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty())
    {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Appends under the lock the caller holds. A write that breaks off (a full
// disk, a size limit) is cut away again, so the file ends where it ended.
bool AppendLocked(int fd, std::string_view text, const CLogFile::WholeLength& wholeLength)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (wholeLength)
    {
        const uint64_t whole = wholeLength(size, [fd, size](uint64_t offset, std::string& bytes)
                                           { return ReadAt(fd, offset, size, bytes); });
        if (whole < size)
        {
            if (::ftruncate(fd, static_cast<off_t>(whole)) != 0)
                return false;
            size = whole;
        }
    }
    if (WriteAll(fd, text) && ::fsync(fd) == 0)
        return true;
    while (::ftruncate(fd, static_cast<off_t>(size)) != 0 && errno == EINTR)
    {
    }
    return false;
}
} // namespace

bool CLogFile::Create()
{
    const std::string path = platform::NativePath(m_strPath);
    // an existing file is emptied under its lock, so no append is cut in two
    bool missing = false;
    int fd = OpenLocked(path, missing, O_WRONLY);
    if (fd < 0 && missing)
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::ftruncate(fd, 0) == 0;
    ::close(fd);
    return ok;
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
    return AppendEntry(text, nullptr);
}

bool CLogFile::AppendEntry(const std::string& text, const WholeLength& wholeLength)
{
    const std::string path = platform::NativePath(m_strPath);
    // appending never creates the file: a missing one is a fault of the caller
    bool missing = false;
    const int fd = platform::FileExists(path) ? OpenLocked(path, missing, O_RDWR | O_APPEND) : -1;
    const bool ok = fd >= 0 && AppendLocked(fd, text, wholeLength);
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        TellWriteFailed();
    return ok;
}

bool CLogFile::Rewrite(uint64_t maxBytes,
                       const std::function<std::optional<std::string>(const std::string&)>& rewrite)
{
    const std::string path = platform::NativePath(m_strPath);
    bool missing = false;
    const int lock = OpenLocked(path, missing);
    if (lock < 0)
        return missing;
    std::string text;
    bool ok = platform::ReadWholeFile(path, text, maxBytes);
    if (ok)
    {
        const std::optional<std::string> replaced = rewrite(text);
        ok = !replaced || platform::AtomicReplace(path, *replaced);
    }
    ::close(lock);
    return ok;
}

void CLogFile::TellWriteFailed()
{
    platform::ShowUserMessage(kWriteFailed, kCaption, platform::MessageIcon::Information);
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
