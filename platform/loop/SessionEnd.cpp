#include "platform/loop/SessionEnd.h"

#include "platform/loop/MessageLoop.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform
{
namespace
{
// the message of the signal pipe's readiness, to this watch alone
constexpr uint32_t kMsgSignalPipe = kMsgUser + 0x7E0;

// written by the signal handler, which may do nothing but write()
volatile sig_atomic_t g_writeFd = -1;

void OnTerminate(int)
{
    const int saved = errno;
    if (g_writeFd >= 0)
    {
        const char byte = 'T';
        (void)!::write(g_writeFd, &byte, 1);
    }
    errno = saved;
}

void SetHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}
} // namespace

SessionEnd::SessionEnd(MessageLoop& loop, Window& target) : m_loop(loop), m_target(target)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readFd = fds[0];
    g_writeFd = fds[1];
    SetHandler(OnTerminate);
    m_loop.WatchSocket(m_readFd, this, kMsgSignalPipe, kSocketReadable);
}

SessionEnd::~SessionEnd()
{
    if (m_readFd < 0)
        return;
    SetHandler(SIG_DFL);
    m_loop.UnwatchSocket(m_readFd);
    const int writeFd = g_writeFd;
    g_writeFd = -1;
    ::close(writeFd);
    ::close(m_readFd);
}

void SessionEnd::Notify()
{
    // once: a signal and the desktop's notice may both come
    if (m_bEnded)
        return;
    m_bEnded = true;
    m_loop.Send(&m_target, kMsgQueryEndSession, 0, 0);
}

int64_t SessionEnd::OnMessage(uint32_t msg, uint64_t, int64_t)
{
    if (msg != kMsgSignalPipe)
        return 0;
    char bytes[64];
    while (::read(m_readFd, bytes, sizeof bytes) > 0)
    {
    }
    // a second SIGTERM ends the program at once, should its end hang
    SetHandler(SIG_DFL);
    Notify();
    return 0;
}
} // namespace platform
