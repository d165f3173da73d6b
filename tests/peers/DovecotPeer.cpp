/*
 * Runs a real dovecot server for a test and removes it afterwards. A start makes a folder, picks
 * two ports, lets the dovecot-pop3 script prepare the configuration, launches the server and polls
 * until both ports take connections. A failed attempt is torn down by End(), which the destructor
 * calls too, so the next attempt begins with a new folder and new ports.
 */
#include "tests/peers/DovecotPeer.h"

#include "platform/base/ChildProcess.h"
#include "platform/base/Files.h"
#include "platform/testsupport/TempRoot.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace peers
{
namespace
{
using platform::ChildProcess;

// Two ports free now; dovecot takes them a moment later, so a start that
// loses them to someone else is tried again.
bool FreePorts(uint16_t& first, uint16_t& second)
{
    int fds[2];
    uint16_t ports[2];
    // Both sockets stay open until both ports are known, so the system cannot hand out the same
    // port twice. Port 0 asks for any free one, and getsockname tells which it became.
    for (int i = 0; i < 2; ++i)
    {
        fds[i] = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fds[i] < 0 || ::bind(fds[i], reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(fds[i], reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        ports[i] = ntohs(address.sin_port);
    }
    ::close(fds[0]);
    ::close(fds[1]);
    first = ports[0];
    second = ports[1];
    return true;
}

bool Accepts(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return connected;
}

bool Run(const std::vector<std::string>& argv)
{
    int pid = 0;
    // Starts as a failure, so only an exit code of 0 reported by WaitFor counts as success.
    int code = -1;
    return ChildProcess::Start(argv, {}, &pid) &&
           ChildProcess::WaitFor(pid, 30000, &code) == ChildProcess::State::Ended && code == 0;
}
} // namespace

std::string DovecotPeer::Program()
{
    for (const char* candidate : {"/usr/sbin/dovecot", "/usr/local/sbin/dovecot"})
        if (::access(candidate, X_OK) == 0)
            return candidate;
    return {};
}

DovecotPeer::~DovecotPeer()
{
    End();
}

bool DovecotPeer::Start(const std::string& peersDir, const std::string& certificateFile,
                        const std::string& keyFile, const std::vector<Mailbox>& boxes)
{
    // m_error outlives End(), so after three failures it gives the reason of the last. A later
    // success does not clear it, so it has a meaning only after false.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (StartOnce(peersDir, certificateFile, keyFile, boxes))
            return true;
        End();
    }
    return false;
}

bool DovecotPeer::StartOnce(const std::string& peersDir, const std::string& certificateFile,
                            const std::string& keyFile, const std::vector<Mailbox>& boxes)
{
    const std::string program = Program();
    if (program.empty())
    {
        m_error = "dovecot is not installed";
        return false;
    }
    // in /tmp, not below the test's own root: as root the mail is read as
    // "nobody", who has to reach the folder
    char pattern[] = "/tmp/dalvano-dovecot-XXXXXX";
    // mkdtemp opens the folder to its owner alone (0700); 0755 lets other users enter and read it.
    if (!::mkdtemp(pattern) || ::chmod(pattern, 0755) != 0)
    {
        m_error = "no folder for dovecot";
        return false;
    }
    // From here on End() knows the folder and removes it when a later step fails.
    m_dir = pattern;
    if (!FreePorts(m_port, m_tlsPort))
    {
        m_error = "no free ports";
        return false;
    }
    std::vector<std::string> configure = {
        peersDir + "/dovecot-pop3", m_dir,           std::to_string(m_port),
        std::to_string(m_tlsPort),  certificateFile, keyFile};
    for (const Mailbox& box : boxes)
        configure.push_back(box.user + ":" + box.password + ":" + std::to_string(box.messages));
    if (!Run(configure))
    {
        m_error = "dovecot-pop3 failed";
        return false;
    }
    // -F keeps the server in the foreground, so m_pid is the server itself and not a launcher that
    // has already ended.
    if (!ChildProcess::Start({program, "-F", "-c", m_dir + "/dovecot.conf"}, {}, &m_pid))
    {
        m_error = "dovecot did not start";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline)
    {
        // A server that has ended will not listen any more, so waiting on is pointless. Its log is
        // copied into m_error now, since End() deletes the folder.
        if (ChildProcess::StateOf(m_pid) != ChildProcess::State::Running)
        {
            m_error = "dovecot ended: " + Log();
            return false;
        }
        if (Accepts(m_port) && Accepts(m_tlsPort))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_error = "dovecot did not listen: " + Log();
    return false;
}

std::string DovecotPeer::Log() const
{
    std::string text;
    platform::ReadWholeFile(m_dir + "/dovecot.log", text);
    return text;
}

// The process goes first, as its files lie in the folder removed below. Both members are reset, so
// a second call does nothing.
void DovecotPeer::End()
{
    if (m_pid > 0)
    {
        // it takes seconds to end on its own; all it leaves is in its folder
        ::kill(m_pid, SIGTERM);
        if (ChildProcess::WaitFor(m_pid, 300) == ChildProcess::State::Running)
        {
            // it runs in a session of its own: its group is its own processes
            ::kill(-m_pid, SIGKILL);
            ChildProcess::WaitFor(m_pid, 5000);
        }
        m_pid = 0;
    }
    if (!m_dir.empty())
        platform::test::RemoveTree(m_dir);
    m_dir.clear();
}
} // namespace peers
