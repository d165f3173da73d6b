#include "tests/peers/sntp/SntpPeers.h"
#include "tests/peers/PeerProcess.h"

#include "platform/base/Files.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace peers
{
namespace
{
constexpr size_t kPacketBytes = 48;
constexpr uint32_t kStartWaitMs = 10000;

// Timestamps travel with the highest byte first, whatever the byte order of the host.
uint64_t ReadStamp(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | bytes[i];
    return value;
}

void WriteStamp(uint8_t* bytes, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
}

// A stamp has whole seconds in its upper 32 bits and the fraction in the lower 32. 1.5 seconds
// give the delta 0x180000000; -0.25 gives 0x40000000, which is subtracted. The magnitude is
// converted first because casting a negative double to an unsigned type is undefined.
uint64_t Shifted(uint64_t stamp, double seconds)
{
    const double magnitude = std::fabs(seconds);
    const double whole = std::floor(magnitude);
    const uint64_t delta = (static_cast<uint64_t>(whole) << 32) +
                           static_cast<uint64_t>((magnitude - whole) * 4294967296.0);
    return seconds < 0 ? stamp - delta : stamp + delta;
}

// Port 0 lets the kernel choose a free one, which PortOf then reads. Returns -1 when either the
// socket or the bind fails; otherwise the caller owns the descriptor.
int LoopbackUdp(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

uint16_t PortOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// Whether a server on the port answers a client request within ms.
bool AnswersTime(uint16_t port, int ms)
{
    const int fd = LoopbackUdp(0);
    if (fd < 0)
        return false;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(port);
    // 0x1B is leap 0, version 3, mode 3 (client); the other bytes start as zero.
    uint8_t request[kPacketBytes] = {0x1B};
    WriteStamp(request + 40, uint64_t{1} << 63);
    bool answered = false;
    // Connecting the UDP socket makes the kernel drop datagrams from any other sender.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0 &&
        ::send(fd, request, sizeof request, 0) == static_cast<ssize_t>(sizeof request))
    {
        pollfd watch{fd, POLLIN, 0};
        uint8_t answer[kPacketBytes];
        // a server answers before its reference is in force, as unsynchronised
        // (leap indicator 3, stratum 0); only an answer a client takes counts
        answered = ::poll(&watch, 1, ms) > 0 &&
                   ::recv(fd, answer, sizeof answer, 0) == static_cast<ssize_t>(kPacketBytes) &&
                   (answer[0] & 0x07) == 4 && (answer[0] >> 6) != 3 && answer[1] >= 1 &&
                   answer[1] <= 15;
    }
    ::close(fd);
    return answered;
}
} // namespace

SntpResponder::SntpResponder()
{
    m_fd = LoopbackUdp(0);
    if (m_fd < 0)
        return;
    m_port = PortOf(m_fd);
    // Started last, since Serve uses the descriptor. Without a socket no thread runs and Ok() is
    // false.
    m_thread = std::thread([this] { Serve(); });
}

SntpResponder::~SntpResponder()
{
    // Serve sees the flag after its poll of 20 ms at the latest. The join must come before the
    // close, or the thread could still use a descriptor number that is already closed.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

void SntpResponder::SetAnswers(std::vector<Answer> answers)
{
    std::lock_guard lock(m_mutex);
    m_answers = std::move(answers);
}

void SntpResponder::Serve()
{
    while (!m_stop)
    {
        pollfd watch{m_fd, POLLIN, 0};
        if (::poll(&watch, 1, 20) <= 0)
            continue;
        uint8_t request[512];
        sockaddr_in client{};
        socklen_t length = sizeof client;
        const ssize_t got = ::recvfrom(m_fd, request, sizeof request, 0,
                                       reinterpret_cast<sockaddr*>(&client), &length);
        if (got < static_cast<ssize_t>(kPacketBytes))
            continue;
        // Counted before the answers are looked at, so silent ones and an empty list still count
        // the request.
        ++m_requests;
        std::vector<Answer> answers;
        {
            // Works on a copy, so the lock is not held while sending; a change by SetAnswers
            // applies from the next request on.
            std::lock_guard lock(m_mutex);
            answers = m_answers;
        }
        const uint64_t sent = ReadStamp(request + 40);
        for (const Answer& answer : answers)
        {
            if (answer.silent)
                continue;
            const uint64_t now = Shifted(sent, answer.offsetSeconds);
            // The buffer has at least 48 bytes because the fields below reach up to byte 47, while
            // sendto sends just the chosen length: with length 20, 48 bytes are filled and 20 go
            // out.
            std::vector<uint8_t> reply(std::max(answer.length, kPacketBytes), 0);
            // Leap in the top two bits, then version 3, then the mode: the defaults 0 and 4 give
            // 0x1C, leap 3 gives 0xDC.
            reply[0] = static_cast<uint8_t>(answer.leap << 6 | 3 << 3 | answer.mode);
            reply[1] = static_cast<uint8_t>(answer.stratum);
            // One unit more is enough for a wrong originate time, as a client compares it with
            // what it sent.
            WriteStamp(reply.data() + 24, answer.echoOriginate ? sent : sent + 1);
            if (answer.referenceId)
                std::memcpy(reply.data() + 12, answer.referenceId, 4);
            WriteStamp(reply.data() + 32, answer.zeroReceive ? 0 : now);
            WriteStamp(reply.data() + 40,
                       answer.zeroTransmit ? 0 : Shifted(now, answer.holdSeconds));
            ::sendto(m_fd, reply.data(), answer.length, 0, reinterpret_cast<sockaddr*>(&client),
                     length);
        }
    }
}

namespace
{
std::string ChronyProgram()
{
    for (const char* candidate :
         {"/usr/sbin/chronyd", "/usr/local/sbin/chronyd", "/usr/bin/chronyd"})
        if (::access(candidate, X_OK) == 0)
            return candidate;
    return {};
}

} // namespace

bool ChronyPeer::Installed()
{
    return !ChronyProgram().empty();
}

ChronyPeer::~ChronyPeer()
{
    Stop();
}

bool ChronyPeer::Start(const std::string& folder)
{
    // One object runs one child at a time; a second Start ends the first.
    Stop();
    m_folder = folder;
    platform::MakeDirectories(folder, 0700);
    // Binds a socket just to learn a free port, then closes it so that chronyd can bind that port
    // itself.
    const int probe = LoopbackUdp(0);
    m_port = probe >= 0 ? PortOf(probe) : 0;
    if (probe >= 0)
        ::close(probe);
    if (m_port == 0)
        return false;
    const std::string config = platform::JoinPath(folder, "chrony.conf");
    // no sources: the local clock is the reference; no command socket
    const std::string text = "port " + std::to_string(m_port) +
                             "\nbindaddress 127.0.0.1\nallow 127.0.0.1\nlocal stratum 8\n"
                             "pidfile " +
                             platform::JoinPath(folder, "chronyd.pid") + "\ndriftfile " +
                             platform::JoinPath(folder, "chrony.drift") +
                             "\nbindcmdaddress /\ncmdport 0\n";
    if (!platform::AtomicReplace(config, text))
        return false;
    // -x: never touch the system clock; -d: stay in the foreground
    std::vector<std::string> args = {ChronyProgram(), "-x", "-d", "-f", config};
    if (::geteuid() == 0)
        args.insert(args.begin() + 1, {"-u", "root"}); // keep the rights on the test's folder
    m_pid = peers::StartPeerProcess(args, platform::JoinPath(folder, "chronyd.log"));
    if (m_pid == 0)
        return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartWaitMs);
    while (std::chrono::steady_clock::now() < until)
    {
        // Nonzero means the child has already ended and is reaped here. Clearing the pid keeps
        // Stop from signalling a number the system may have given to another process.
        if (::waitpid(m_pid, nullptr, WNOHANG) != 0)
        {
            m_pid = 0;
            return false;
        }
        if (AnswersTime(m_port, 200))
            return true;
    }
    Stop();
    return false;
}

// Asks with SIGTERM, checks every 5 ms for up to 5 seconds, then kills. Either way the child is
// reaped, so no zombie stays. A repeated call does nothing, so the destructor may follow an
// explicit Stop.
void ChronyPeer::Stop()
{
    if (m_pid == 0)
        return;
    ::kill(m_pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::waitpid(m_pid, nullptr, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() >= until)
        {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            break;
        }
        ::usleep(5000);
    }
    m_pid = 0;
}

std::string ChronyPeer::Log() const
{
    std::string text;
    platform::ReadWholeFile(platform::JoinPath(m_folder, "chronyd.log"), text);
    return text;
}
} // namespace peers
