#include "platform/sys/NamedMutex.h"

#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/sys/RunDir.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <thread>

namespace platform
{
// Layout of the lock file. Open-file-description locks belong to the open
// file, not to the process, and the kernel drops them when the holder dies:
//   byte 0: a shared lock for every process that holds a handle (existence)
//   byte 1: exclusive while a process creates or opens (makes the two atomic)
//   byte 2: exclusive while a thread of that process owns the mutex
//   byte 3: '1' while owned; still '1' when the next owner comes, the previous
//           one ended without releasing
namespace
{
constexpr off_t kHandlesByte = 0;
constexpr off_t kGuardByte = 1;
constexpr off_t kOwnerByte = 2;
constexpr off_t kStateByte = 3;

bool LockByte(int fd, off_t byte, short type, bool block)
{
    struct flock fl
    {
    };
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    for (;;)
    {
        if (::fcntl(fd, block ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// True when another open file holds a lock on the byte.
bool LockedElsewhere(int fd, off_t byte)
{
    struct flock fl
    {
    };
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

bool WriteState(int fd, char state)
{
    return ::pwrite(fd, &state, 1, kStateByte) == 1;
}

char ReadState(int fd)
{
    char state = '0';
    if (::pread(fd, &state, 1, kStateByte) != 1)
        return '0';
    return state;
}

std::string LockPath(const std::string& name)
{
    const std::string dir = PrivateRunDir("mutex");
    if (dir.empty())
        return {};
    return JoinPath(dir, RunFileName(name) + ".lock");
}
} // namespace

struct NamedMutex::Shared
{
    std::string name;
    int fd = -1;
    int handles = 0;
    std::mutex lock; // guards owner and count
    std::thread::id owner;
    unsigned count = 0;
};

namespace
{
std::mutex g_registryMutex;
std::map<std::string, std::shared_ptr<NamedMutex::Shared>>* g_registry = nullptr;

// A forked child is a process of its own: it inherits no handles, so it
// drops its copies of the lock files (the parent's locks stay with the parent).
void ForkPrepare()
{
    g_registryMutex.lock();
}
void ForkParent()
{
    g_registryMutex.unlock();
}
void ForkChild()
{
    for (auto& [name, shared] : *g_registry)
    {
        ::close(shared->fd);
        shared->fd = -1;
    }
    g_registry->clear();
    g_registryMutex.unlock();
}

std::map<std::string, std::shared_ptr<NamedMutex::Shared>>& Registry()
{
    static const bool registered = []
    {
        g_registry = new std::map<std::string, std::shared_ptr<NamedMutex::Shared>>;
        return ::pthread_atfork(ForkPrepare, ForkParent, ForkChild) == 0;
    }();
    (void)registered;
    return *g_registry;
}
} // namespace

NamedMutex::~NamedMutex()
{
    Close();
}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept : m_shared(std::move(other.m_shared)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept
{
    if (this != &other)
    {
        Close();
        m_shared = std::move(other.m_shared);
    }
    return *this;
}

const std::string& NamedMutex::Name() const
{
    static const std::string none;
    return m_shared ? m_shared->name : none;
}

bool NamedMutex::Create(const std::string& name, bool initialOwner, bool* alreadyExisted)
{
    return Attach(name, true, initialOwner, alreadyExisted);
}

bool NamedMutex::Open(const std::string& name)
{
    return Attach(name, false, false, nullptr);
}

bool NamedMutex::Attach(const std::string& name, bool create, bool initialOwner,
                        bool* alreadyExisted)
{
    Close();
    if (alreadyExisted)
        *alreadyExisted = false;
    if (name.empty())
        return false;
    {
        std::lock_guard registryLock(g_registryMutex);
        auto found = Registry().find(name);
        if (found != Registry().end())
        {
            ++found->second->handles;
            m_shared = found->second;
            if (alreadyExisted)
                *alreadyExisted = true;
            return true;
        }
        const std::string path = LockPath(name);
        if (path.empty())
            return false;
        const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
        const int fd = ::open(path.c_str(), flags, 0600);
        if (fd < 0)
            return false;
        if (!LockByte(fd, kGuardByte, F_WRLCK, true))
        {
            ::close(fd);
            return false;
        }
        const bool existed = LockedElsewhere(fd, kHandlesByte);
        bool ok = existed || create;
        if (ok && !existed)
            ok = WriteState(fd, '0'); // a new object: forget an abandoned predecessor
        if (ok)
            ok = LockByte(fd, kHandlesByte, F_RDLCK, false);
        LockByte(fd, kGuardByte, F_UNLCK, false);
        if (!ok)
        {
            ::close(fd);
            return false;
        }
        auto shared = std::make_shared<Shared>();
        shared->name = name;
        shared->fd = fd;
        shared->handles = 1;
        Registry()[name] = shared;
        m_shared = shared;
        if (alreadyExisted)
            *alreadyExisted = existed;
        if (existed)
            return true;
    }
    if (initialOwner)
        (void)Wait(0); // nobody else can hold a mutex that did not exist
    return true;
}

void NamedMutex::Close()
{
    if (!m_shared)
        return;
    std::lock_guard registryLock(g_registryMutex);
    if (--m_shared->handles == 0)
    {
        // Closing while owned leaves the state byte set: the next owner sees
        // an abandoned mutex, as when this process had died.
        if (m_shared->fd >= 0)
        {
            ::close(m_shared->fd);
            m_shared->fd = -1;
            Registry().erase(m_shared->name);
        }
    }
    m_shared.reset();
}

WaitResult NamedMutex::Wait(uint32_t timeoutMs)
{
    if (!m_shared)
        return WaitResult::Failed;
    Shared& s = *m_shared;
    const uint64_t start = TickMs();
    uint32_t step = 1;
    for (;;)
    {
        {
            std::lock_guard lock(s.lock);
            if (s.count > 0 && s.owner == std::this_thread::get_id())
            {
                ++s.count;
                return WaitResult::Acquired;
            }
            if (s.count == 0)
            {
                if (LockByte(s.fd, kOwnerByte, F_WRLCK, false))
                {
                    const bool abandoned = ReadState(s.fd) == '1';
                    if (!WriteState(s.fd, '1'))
                    {
                        LockByte(s.fd, kOwnerByte, F_UNLCK, false);
                        return WaitResult::Failed;
                    }
                    s.owner = std::this_thread::get_id();
                    s.count = 1;
                    return abandoned ? WaitResult::Abandoned : WaitResult::Acquired;
                }
                if (errno != EAGAIN && errno != EACCES)
                    return WaitResult::Failed;
            }
        }
        const uint64_t elapsed = TickMs() - start;
        if (timeoutMs != kWaitForever && elapsed >= timeoutMs)
            return WaitResult::Timeout;
        uint32_t sleep = step;
        if (timeoutMs != kWaitForever && timeoutMs - elapsed < sleep)
            sleep = static_cast<uint32_t>(timeoutMs - elapsed);
        SleepMs(sleep);
        if (step < 8)
            step *= 2;
    }
}

bool NamedMutex::Release()
{
    if (!m_shared)
        return false;
    Shared& s = *m_shared;
    std::lock_guard lock(s.lock);
    if (s.count == 0 || s.owner != std::this_thread::get_id())
        return false;
    if (--s.count > 0)
        return true;
    s.owner = {};
    WriteState(s.fd, '0');
    LockByte(s.fd, kOwnerByte, F_UNLCK, false);
    return true;
}

bool NamedMutex::Exists(const std::string& name)
{
    if (name.empty())
        return false;
    {
        std::lock_guard registryLock(g_registryMutex);
        if (Registry().count(name))
            return true;
    }
    const std::string path = LockPath(name);
    if (path.empty())
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool exists = LockedElsewhere(fd, kHandlesByte);
    ::close(fd);
    return exists;
}
} // namespace platform
