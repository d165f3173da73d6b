/*
 * Keeps the list of living loops and the pointer to the one that general code reaches. The list
 * changes only under g_loopsMutex. ForgetEverywhere holds that mutex for its whole walk, so a loop
 * cannot leave the list while its Forget runs.
 */
#include "platform/loop/MessageLoop.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace platform
{
namespace
{
std::mutex g_loopsMutex;
std::vector<MessageLoop*>& Loops()
{
    static std::vector<MessageLoop*> loops;
    return loops;
}
std::atomic<MessageLoop*> g_current{nullptr};
} // namespace

MessageLoop::~MessageLoop() = default;

void MessageLoop::Enlist(MessageLoop* loop)
{
    std::lock_guard lock(g_loopsMutex);
    Loops().push_back(loop);
}

void MessageLoop::Delist(MessageLoop* loop)
{
    {
        std::lock_guard lock(g_loopsMutex);
        auto& loops = Loops();
        loops.erase(std::remove(loops.begin(), loops.end(), loop), loops.end());
    }
    // Clears the current loop only if it is this one, so a different loop installed by SetLoop
    // stays in place.
    MessageLoop* expected = loop;
    g_current.compare_exchange_strong(expected, nullptr);
}

void MessageLoop::ForgetEverywhere(Window* window)
{
    std::lock_guard lock(g_loopsMutex);
    for (MessageLoop* loop : Loops())
        loop->Forget(window);
}

MessageLoop* GetLoop()
{
    return g_current.load();
}

void SetLoop(MessageLoop* loop)
{
    g_current.store(loop);
}
} // namespace platform
