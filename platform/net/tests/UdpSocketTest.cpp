/*
 * Tests the datagram socket over loopback and the replaceable host address resolver. A small peer
 * with plain system calls plays the other side: it takes a free port, and the test itself tells it
 * when to receive and reply. Everything runs in one thread, so a question has to be sent before
 * the peer is asked to answer it.
 */
#include "platform/net/UdpSocket.h"
#include "platform/net/HostAddresses.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace
{
// A datagram socket on a free loopback port that the test reads and answers itself.
class LoopbackPeer
{
  public:
    // The port in the zeroed address is 0, so the system picks a free one and getsockname tells
    // which. If any step fails the port stays 0, which a test can check.
    LoopbackPeer()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~LoopbackPeer() { Close(); }
    // May be called twice: the descriptor is set to -1, so the destructor does not close it again.
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    uint16_t Port() const { return m_port; }
    // Receives one datagram and sends `reply` back to its sender.
    std::string Answer(const std::string& reply)
    {
        char buffer[512];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        // Blocks until a datagram arrives and notes its sender, which is where the reply goes.
        const ssize_t got =
            ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        ::sendto(m_fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
        return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
    }

  private:
    int m_fd = -1;
    uint16_t m_port = 0;
};
} // namespace

TEST(UdpSocketTest, QuestionAndAnswerOverLoopback)
{
    LoopbackPeer peer;
    ASSERT_NE(peer.Port(), 0);
    platform::UdpSocket socket;
    EXPECT_EQ(socket.BytesWaiting(), -1);
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
    // Nothing has been sent yet, so this must run into its 10 ms limit.
    EXPECT_FALSE(socket.WaitReadable(10));
    ASSERT_TRUE(socket.Send("time?", 5));
    EXPECT_EQ(peer.Answer("twelve o'clock"), "time?");
    ASSERT_TRUE(socket.WaitReadable(2000));
    EXPECT_EQ(socket.BytesWaiting(), 14);
    char buffer[6] = {};
    // a datagram longer than the buffer is cut
    EXPECT_EQ(socket.Receive(buffer, 6), 6);
    // The six bytes fill the buffer with no room for a terminator, hence the explicit length.
    EXPECT_EQ(std::string(buffer, 6), "twelve");
    socket.Close();
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_EQ(socket.Receive(buffer, 6), -1);
}

TEST(UdpSocketTest, RefusedPortAndUnknownHostAreErrors)
{
    // Borrows a port only to learn a number that is free, then gives it up.
    LoopbackPeer peer;
    const uint16_t port = peer.Port();
    peer.Close(); // nobody listens there now
    platform::UdpSocket socket;
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("localhost", port));
    ASSERT_TRUE(socket.Send("x", 1));
    // The send itself succeeds. The refusal comes back afterwards as a pending error, which makes
    // the connected socket readable and is handed out by the next receive.
    ASSERT_TRUE(socket.WaitReadable(2000));
    char buffer[4];
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer), -1);
    EXPECT_EQ(socket.LastError(), ECONNREFUSED);

    platform::UdpSocket unknown;
    ASSERT_TRUE(unknown.Create());
    // The .invalid domain is reserved and never resolves.
    EXPECT_FALSE(unknown.Connect("no-such-host.invalid", 123));
}

TEST(HostAddressesTest, InstalledResolverIsTheOneUsed)
{
    struct Fixed : platform::HostAddressResolver
    {
        bool Resolve(std::vector<uint32_t>& addresses) override
        {
            addresses.push_back(platform::AddressValue(10, 0, 0, 1));
            return true;
        }
    } fixed;
    platform::SetHostAddressResolver(&fixed);
    std::vector<uint32_t> addresses;
    EXPECT_TRUE(platform::GetHostAddressResolver().Resolve(addresses));
    // Restores the default before the checks, because the installed resolver is a local object
    // that ends with this test.
    platform::SetHostAddressResolver(nullptr);
    EXPECT_EQ(addresses, (std::vector<uint32_t>{10u + (1u << 24)}));
    EXPECT_NE(&platform::GetHostAddressResolver(), &fixed);
}
