#include "updater/core/InstallJournal.h"

#include "platform/base/Files.h"
#include "platform/base/OwnedTemp.h"
#include "updater/core/UpdaterRegistry.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using platform::RegAccess;
using platform::RegistryKey;
using platform::RegResult;
using platform::RegRoot;

namespace
{
constexpr size_t kCopyBytes = 256 * 1024;

std::string RecordPath(const std::string& base, const std::string& key)
{
    return base + "\\" + key;
}

// The folders of path that are missing, deepest first.
std::vector<std::string> MissingFolders(const std::string& folder)
{
    std::vector<std::string> missing;
    for (std::string dir = folder; !dir.empty() && dir != "/" && !platform::IsDirectory(dir);
         dir = platform::DirName(dir))
        missing.push_back(dir);
    return missing;
}

bool CopyInto(int in, platform::OwnedTemp& out)
{
    const std::unique_ptr<char[]> buffer(new char[kCopyBytes]);
    for (;;)
    {
        const ssize_t n = ::read(in, buffer.get(), kCopyBytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        if (!out.Write(buffer.get(), static_cast<size_t>(n)))
            return false;
    }
}
} // namespace

CInstallJournal::~CInstallJournal()
{
    Rollback();
}

void CInstallJournal::SweepLeftovers(const std::string& target)
{
    platform::SweepOwnedTemps(target, kNewTag);
    platform::SweepOwnedTemps(target, kOldTag);
}

bool CInstallJournal::KeepAside(const std::string& path, std::string& kept)
{
    kept.clear();
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode))
    {
        errno = EISDIR;
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string name = platform::OwnedTempName(path, kOldTag);
        if (::link(path.c_str(), name.c_str()) == 0)
        {
            kept = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool CInstallJournal::Keep(const std::string& path)
{
    FileChange change{path, {}, {}};
    if (!KeepAside(path, change.kept))
        return false;
    m_files.push_back(std::move(change));
    return true;
}

bool CInstallJournal::CopyOver(const std::string& source, const std::string& target,
                               int64_t modificationTime)
{
    SweepLeftovers(target);
    if (platform::IsDirectory(target))
    {
        errno = EISDIR;
        return false;
    }
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st
    {
    };
    FileChange change{target, {}, MissingFolders(platform::DirName(target))};
    bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && !change.madeFolders.empty() && !platform::MakeDirectories(platform::DirName(target)))
        ok = false;
    if (ok)
    {
        platform::OwnedTemp copy(target, kNewTag);
        copy.SetDurable(true);
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (modificationTime != 0)
        {
            times[1].tv_sec = static_cast<time_t>(modificationTime);
            times[1].tv_nsec = 0;
        }
        ok = copy.IsOpen() && CopyInto(in, copy) && ::futimens(copy.Fd(), times) == 0 &&
             KeepAside(target, change.kept);
        if (ok && !copy.Commit(st.st_mode & 07777))
        {
            const int error = errno;
            if (!change.kept.empty())
                ::unlink(change.kept.c_str());
            errno = error;
            ok = false;
        }
    }
    const int error = errno;
    ::close(in);
    if (ok)
        m_files.push_back(std::move(change));
    else
        for (const std::string& folder : change.madeFolders)
            platform::RemoveEmptyFolder(folder);
    errno = error;
    return ok;
}

bool CInstallJournal::Remove(const std::string& path)
{
    FileChange change{path, platform::OwnedTempName(path, kOldTag), {}};
    if (::rename(path.c_str(), change.kept.c_str()) != 0)
        return false;
    m_files.push_back(std::move(change));
    return true;
}

void CInstallJournal::KeepRecord(const std::string& base, const std::string& key)
{
    for (const RecordChange& known : m_records)
        if (known.base == base && known.key == key)
            return;
    RecordChange change;
    change.base = base;
    change.key = key;
    change.baseExisted = platform::Registry::KeyExists(RegRoot::LocalMachine, base);
    const RegistryKey record =
        CUpdaterRegistry::OpenKey(RegRoot::LocalMachine, RecordPath(base, key), RegAccess::Read);
    change.existed = record.IsOpen();
    std::vector<std::string> names;
    if (change.existed && record.ValueNames(names) == RegResult::Success)
        for (const std::string& name : names)
        {
            Value value{name, platform::RegType::Text, {}};
            if (record.QueryData(name, value.data, &value.type) == RegResult::Success)
                change.values.push_back(std::move(value));
        }
    m_records.push_back(std::move(change));
}

void CInstallJournal::Commit()
{
    for (const FileChange& change : m_files)
        if (!change.kept.empty())
            ::unlink(change.kept.c_str());
    m_files.clear();
    m_records.clear();
}

void CInstallJournal::Rollback()
{
    for (auto change = m_files.rbegin(); change != m_files.rend(); ++change)
    {
        if (change->kept.empty())
            ::unlink(change->path.c_str());
        else
            ::rename(change->kept.c_str(), change->path.c_str());
        for (const std::string& folder : change->madeFolders)
            platform::RemoveEmptyFolder(folder);
    }
    m_files.clear();
    for (auto change = m_records.rbegin(); change != m_records.rend(); ++change)
    {
        const std::string path = RecordPath(change->base, change->key);
        (void)platform::Registry::DeleteKeyTree(RegRoot::LocalMachine, path);
        if (change->existed)
        {
            RegistryKey record = CUpdaterRegistry::OpenOrCreateKey(RegRoot::LocalMachine, path);
            for (const Value& value : change->values)
                (void)record.SetValue(value.name, value.type, value.data.data(), value.data.size());
        }
        else if (!change->baseExisted)
            CUpdaterRegistry::DeleteKeyIfEmpty(RegRoot::LocalMachine, change->base);
    }
    m_records.clear();
}
