/*
 * Turns SIGTERM into a message on the loop's thread by way of a pipe. The handler only writes a
 * byte; the loop watches the other end and calls OnMessage, which empties the pipe and runs the
 * callback.
 */
#include "updater/app/EndSignal.h"

#include "platform/loop/MessageLoop.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr uint32_t kMsgEndSignal = platform::kMsgUser + 0x7E;
// written by the handler, read on the loop's thread
int g_pipe[2] = {-1, -1};

void OnSignal(int)
{
    const int saved = errno;
    const char byte = 'e';
    (void)!::write(g_pipe[1], &byte, 1);
    errno = saved;
}
} // namespace

CEndSignal::CEndSignal(platform::MessageLoop& loop, std::function<void()> onEnd)
    : m_loop(loop), m_onEnd(std::move(onEnd))
{
    // Non-blocking, so a full pipe cannot stall the handler and the emptying read loop ends.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_loop.WatchSocket(g_pipe[0], this, kMsgEndSignal, platform::kSocketReadable);
    struct sigaction action
    {
    };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

CEndSignal::~CEndSignal()
{
    if (g_pipe[0] < 0)
        return;
    // The handler goes first: no signal may write to a closed descriptor.
    std::signal(SIGTERM, SIG_DFL);
    m_loop.UnwatchSocket(g_pipe[0]);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

int64_t CEndSignal::OnMessage(uint32_t msg, uint64_t, int64_t)
{
    if (msg != kMsgEndSignal)
        return 0;
    char bytes[16];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0)
    {
    }
    if (m_onEnd)
        m_onEnd();
    return 0;
}
