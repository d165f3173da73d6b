/*
 * Passes a message to the one handler of the process, or to standard error when none is set.
 */
#include "platform/base/UserMessage.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace platform
{
namespace
{
std::mutex g_lock;
UserMessageHandler g_handler;
} // namespace

void ShowUserMessage(const std::string& text, const std::string& caption, MessageIcon icon)
{
    // The handler is copied and called outside the lock, so it may itself show a message or
    // replace the handler without a deadlock.
    UserMessageHandler handler;
    {
        std::lock_guard lock(g_lock);
        handler = g_handler;
    }
    if (handler)
    {
        handler(text, caption, icon);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

UserMessageHandler SetUserMessageHandler(UserMessageHandler handler)
{
    std::lock_guard lock(g_lock);
    return std::exchange(g_handler, std::move(handler));
}
} // namespace platform
