#include "platform/registry/WriterQueue.h"

#include "platform/base/Files.h"
#include "platform/base/Log.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform
{
namespace
{
constexpr off_t kNextTicketAt = 0; // also the lock held while a ticket is drawn
constexpr off_t kTurnAt = 8;       // the ticket whose turn began last
constexpr off_t kSlotsAt = 64;
constexpr uint64_t kSlots = 4096; // more writers than ever wait at once
constexpr off_t kWordBytes = 8;

off_t SlotAt(uint64_t ticket)
{
    return kSlotsAt + static_cast<off_t>(ticket % kSlots) * kWordBytes;
}

// Real time, whatever clock the program's tests install: the other
// processes do not wait on a fake one.
uint64_t MonotonicUs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000u + static_cast<uint64_t>(t.tv_nsec) / 1000u;
}

void SleepUs(uint64_t us)
{
    timespec t{static_cast<time_t>(us / 1000000u), static_cast<long>(us % 1000000u) * 1000};
    while (nanosleep(&t, &t) != 0 && errno == EINTR)
    {
    }
}

// A waiter looks often at first and while turns move on, so a turn passes
// on within a few microseconds; one that waits long looks once a millisecond.
class Backoff
{
  public:
    void Pause()
    {
        SleepUs(m_us);
        m_us = std::min<uint64_t>(m_us * 2, 1000);
    }
    void Restart() { m_us = 10; }

  private:
    uint64_t m_us = 10;
};
} // namespace

WriterQueue::~WriterQueue()
{
    if (m_fd >= 0 && m_pid == getpid())
        close(m_fd);
}

bool WriterQueue::Open(const std::string& lockPath, bool& refused)
{
    refused = false;
    if (m_fd >= 0 && m_pid == getpid() && m_path == lockPath)
        return true;
    // an inherited descriptor shares its locks with the parent's: a child
    // draws its tickets on a file description of its own
    if (m_fd >= 0)
        close(m_fd);
    // The tickets go into no file that a link in its place names: a writer
    // would overwrite that file's bytes, or make the file a dangling link names.
    PlainFileFault fault = PlainFileFault::None;
    m_fd = OpenPlainFile(lockPath, O_RDWR | O_CREAT, 0600, fault);
    m_pid = getpid();
    m_path = lockPath;
    m_holding = false;
    refused = m_fd < 0 && fault != PlainFileFault::OpenFailed;
    if (refused && !m_refused)
        LogLine("Registry: the lock file " + lockPath + " is refused: " +
                (fault == PlainFileFault::Link
                     ? "it is a symbolic link"
                     : "it is not a plain file of this user with one name"));
    m_refused = refused;
    return m_fd >= 0;
}

bool WriterQueue::TryLock(off_t at, bool lock)
{
    struct flock l
    {
    };
    l.l_type = lock ? F_WRLCK : F_UNLCK;
    l.l_whence = SEEK_SET;
    l.l_start = at;
    l.l_len = kWordBytes;
    return fcntl(m_fd, F_OFD_SETLK, &l) == 0;
}

bool WriterQueue::IsLocked(off_t at)
{
    struct flock l
    {
    };
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = at;
    l.l_len = kWordBytes;
    // a lock that cannot be asked about counts as held: the wait's limit ends it
    return fcntl(m_fd, F_OFD_GETLK, &l) != 0 || l.l_type != F_UNLCK;
}

uint64_t WriterQueue::Read(off_t at)
{
    uint64_t value = 0;
    return pread(m_fd, &value, sizeof value, at) == static_cast<ssize_t>(sizeof value) ? value : 0;
}

void WriterQueue::Write(off_t at, uint64_t value)
{
    // the file only orders the living writers: nothing of it needs to survive a crash
    if (pwrite(m_fd, &value, sizeof value, at) != static_cast<ssize_t>(sizeof value))
    {
        // a slot that is not marked only makes the next writer look further back
    }
}

bool WriterQueue::WaitUntilFree(off_t at, uint32_t waitMs)
{
    Backoff backoff;
    uint64_t turn = Read(kTurnAt);
    uint64_t deadline = MonotonicUs() + uint64_t{waitMs} * 1000u;
    while (IsLocked(at))
    {
        const uint64_t now = MonotonicUs();
        if (const uint64_t seen = Read(kTurnAt); seen != turn)
        {
            turn = seen;
            deadline = now + uint64_t{waitMs} * 1000u;
            backoff.Restart();
        }
        else if (now >= deadline)
            return false;
        backoff.Pause();
    }
    return true;
}

WriterQueue::Turn WriterQueue::Enter(const std::string& storePath, uint32_t waitMs)
{
    bool refused = false;
    if (!Open(storePath + ".lock", refused))
        return refused ? Turn::Refused : Turn::Unordered;
    // the ticket: held for a few microseconds by whoever draws one
    Backoff backoff;
    const uint64_t deadline = MonotonicUs() + uint64_t{waitMs} * 1000u;
    while (!TryLock(kNextTicketAt, true))
    {
        if (errno != EAGAIN && errno != EACCES)
            return Turn::Unordered;
        if (MonotonicUs() >= deadline)
            return Turn::TimedOut;
        backoff.Pause();
    }
    const uint64_t ticket = Read(kNextTicketAt);
    Write(kNextTicketAt, ticket + 1);
    // Taken before the next ticket is drawn, so the next writer finds it
    // held; held still by a writer kSlots tickets back only if that many wait.
    const bool holding = TryLock(SlotAt(ticket), true);
    TryLock(kNextTicketAt, false);

    // The nearest writer before this one that is still there holds its
    // slot until its turn ends. One that went without its turn (killed while
    // it waited) left its slot unmarked: the one before it may still be in
    // its turn. Once one that had its turn is through, all before it are.
    for (uint64_t before = ticket, looked = 0; before > 0 && looked + 1 < kSlots; ++looked)
    {
        --before;
        if (!WaitUntilFree(SlotAt(before), waitMs))
        {
            if (holding)
                TryLock(SlotAt(ticket), false);
            return Turn::TimedOut;
        }
        if (Read(SlotAt(before)) == before + 1)
            break;
    }
    Write(SlotAt(ticket), ticket + 1);
    Write(kTurnAt, ticket);
    m_ticket = ticket;
    m_holding = holding;
    return Turn::Taken;
}

void WriterQueue::Leave()
{
    if (m_holding && m_fd >= 0 && m_pid == getpid())
        TryLock(SlotAt(m_ticket), false);
    m_holding = false;
}
} // namespace platform
