/*
 * Hooks into Xlib's I/O error handling to run the program's handler once and end the process with
 * the status it returns. The toolkit's own handler is remembered, so that an empty handler can put
 * it back.
 */
#include "platform/wx/DisplayLoss.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace platform
{
namespace
{
DisplayLostHandler g_handler;
int g_statusIfAgain = 1;
XIOErrorHandler g_toolkitHandler = nullptr;
std::atomic<bool> g_lost{false};

// Xlib calls it when the connection breaks; it must not return.
int OnDisplayLost(Display*)
{
    // The atomic exchange lets just the first loss through, even if two threads notice it
    // together.
    if (g_lost.exchange(true))
        ::_exit(g_statusIfAgain);
    const int status = g_handler ? g_handler() : 1;
    // _exit skips the flushing that a normal exit does, so buffered output is written out here.
    std::fflush(nullptr);
    ::_exit(status);
}
} // namespace

void SetDisplayLostHandler(DisplayLostHandler handler, int statusIfAgain)
{
    g_handler = std::move(handler);
    g_statusIfAgain = statusIfAgain;
    if (g_handler)
    {
        const XIOErrorHandler previous = XSetIOErrorHandler(OnDisplayLost);
        // A second call finds OnDisplayLost already installed; storing that would lose the
        // toolkit's handler.
        if (previous != OnDisplayLost)
            g_toolkitHandler = previous;
    }
    else
        XSetIOErrorHandler(g_toolkitHandler);
}
} // namespace platform
