#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace platform
{
// The order in which the writers of the store take their turns, across
// processes: each writer draws a ticket from a lock file beside the store
// and waits until every writer before it has had its turn or has gone.
// SQLite's own busy wait polls with growing sleeps, so a waiting writer can
// lose again and again to writers that come later and take the lock at once.
//
// The lock file holds the next ticket (locked while one is drawn), the
// ticket whose turn was taken last, and one slot per ticket (modulo
// kSlots): a writer holds its slot's lock from its ticket to the end of its
// turn and marks the slot when its turn begins. The locks are open-file
// locks: a writer that is killed gives up its slot as it goes, and another
// descriptor of the file that the process closes leaves them alone.
class WriterQueue
{
  public:
    enum class Turn
    {
        Taken,     // every writer before this one is through
        Unordered, // the lock file cannot be used: the store's own lock alone decides
        TimedOut,  // for waitMs, no writer's turn began
        // Something else than a plain file of this user stands in the lock
        // file's place (a link to another file, say): nothing is written
        // to it, and the write must not go on.
        Refused,
    };

    WriterQueue() = default;
    ~WriterQueue();
    WriterQueue(const WriterQueue&) = delete;
    WriterQueue& operator=(const WriterQueue&) = delete;

    // Waits for this process's turn at the store's writers. The wait ends
    // only when no writer's turn begins for waitMs: while turns move on,
    // this one comes nearer.
    Turn Enter(const std::string& storePath, uint32_t waitMs);
    // Ends the turn Enter gave (no-op otherwise).
    void Leave();

  private:
    // The lock file open; false when it cannot be used, `refused` when
    // that is because something else stands in its place.
    bool Open(const std::string& lockPath, bool& refused);
    bool TryLock(off_t at, bool lock);
    bool IsLocked(off_t at);
    uint64_t Read(off_t at);
    void Write(off_t at, uint64_t value);
    // Waits until nobody holds the lock at `at`; false when no turn began for waitMs.
    bool WaitUntilFree(off_t at, uint32_t waitMs);

    int m_fd = -1;
    pid_t m_pid = 0;
    std::string m_path;
    uint64_t m_ticket = 0;
    bool m_holding = false;
    bool m_refused = false; // the last open was refused and logged
};
} // namespace platform
