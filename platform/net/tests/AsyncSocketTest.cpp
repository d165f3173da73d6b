/*
 * Drives AsyncSocket over loopback against a scripted peer, with one event loop that runs only
 * while a test pumps it. A test sets its handlers, creates the socket, connects and pumps until
 * the event or text it waits for has come; checks on event order and counts rely on nothing being
 * reported in between. MarkLayer makes the layer chain visible: its marks show the order on the
 * way down, its log the order on the way up.
 */
#include "platform/net/AsyncSocket.h"

#include "platform/net/tests/SocketTestSupport.h"
#include "tests/peers/ScriptedPeer.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

using namespace platform;
using peers::ScriptedPeer;
using platform::test::PumpFor;
using platform::test::PumpUntil;
using platform::test::RecordingSocket;

namespace
{
class AsyncSocketTest : public testing::Test
{
  protected:
    // A loopback port that nobody listens on.
    static uint16_t ClosedPort()
    {
        // The port in the address stays 0, so bind lets the system pick a free one and getsockname
        // tells which. The socket never listens and is closed again, so a connect to that port is
        // refused.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

    // Belongs to the fixture, so it outlives the sockets that the test bodies create on it.
    HeadlessLoop m_loop;
};

// Adds its mark in front of what it sends and notes the events it passes up.
class MarkLayer : public SocketLayer
{
  public:
    MarkLayer(char mark, std::vector<std::string>& log) : m_mark(mark), m_log(log) {}
    int Send(const void* data, int size) override
    {
        // The caller must not notice the extra byte: 3 bytes "x\r\n" go down as 4, and when all 4
        // are taken the result is 3. A partial send counts as a failure, because the mark could
        // not be told from the caller's data in the count.
        std::string text(1, m_mark);
        text.append(static_cast<const char*>(data), static_cast<size_t>(size));
        const int sent = SendNext(text.data(), static_cast<int>(text.size()));
        return sent == static_cast<int>(text.size()) ? size : -1;
    }

  protected:
    void OnConnect(int error) override
    {
        // Logged before the event is passed on; the other way round, the layers above would enter
        // their marks first.
        m_log.push_back(std::string("connect ") + m_mark);
        SocketLayer::OnConnect(error);
    }
    void OnReceive(int error) override
    {
        m_log.push_back(std::string("read ") + m_mark);
        SocketLayer::OnReceive(error);
    }

  private:
    char m_mark;
    // Shared by the layers of a test, so the vector has to be declared before them and outlive
    // them.
    std::vector<std::string>& m_log;
};
} // namespace

TEST_F(AsyncSocketTest, ConnectsExchangesLinesAndSeesThePeerClose)
{
    ScriptedPeer peer;
    ASSERT_TRUE(
        peer.Start({ScriptedPeer::Hear(), ScriptedPeer::Say("pong\r\n"), ScriptedPeer::HangUp()}));
    RecordingSocket socket(&m_loop);
    // Set before Connect, because the peer's script waits for a line before it says "pong":
    // without this send the exchange would never get going.
    socket.onConnect = [&] { EXPECT_TRUE(socket.SendText("ping\r\n")); };
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
    EXPECT_TRUE(socket.events.empty()) << "the connect is reported from the loop";

    ASSERT_TRUE(PumpUntil(m_loop, [&] { return socket.Has(kSocketEventClose); }));
    EXPECT_EQ(socket.received, "pong\r\n");
    // An assertion that stops the test, since the checks below index into the list.
    ASSERT_GE(socket.events.size(), 3u);
    EXPECT_EQ(socket.events.front(), (RecordingSocket::Event{kSocketEventConnect, 0}));
    EXPECT_EQ(socket.events[1], (RecordingSocket::Event{kSocketEventWrite, 0}));
    EXPECT_EQ(socket.events.back(), (RecordingSocket::Event{kSocketEventClose, 0}));
    ASSERT_TRUE(peer.WaitDone(5000));
    EXPECT_EQ(peer.Records().at(0).lines, std::vector<std::string>{"ping"});
}

TEST_F(AsyncSocketTest, FailuresToConnect)
{
    RecordingSocket refused(&m_loop);
    ASSERT_TRUE(refused.Create());
    // Starting the connect succeeds even here; the refusal arrives later as the error of the
    // connect event.
    ASSERT_TRUE(refused.Connect("127.0.0.1", ClosedPort()));
    ASSERT_TRUE(PumpUntil(m_loop, [&] { return refused.Has(kSocketEventConnect); }));
    EXPECT_EQ(refused.ErrorOf(kSocketEventConnect), ECONNREFUSED);
    // A failed connect is the whole story: no write or close event may follow it.
    EXPECT_EQ(refused.events.size(), 1u);

    RecordingSocket unnamed(&m_loop);
    ASSERT_TRUE(unnamed.Create());
    // An empty host fails in the call itself, with the reason in GetLastError and no event to
    // follow.
    EXPECT_FALSE(unnamed.Connect("", 110));
    EXPECT_EQ(unnamed.GetLastError(), EHOSTUNREACH);

    RecordingSocket uncreated(&m_loop);
    EXPECT_FALSE(uncreated.Connect("127.0.0.1", 110));
    // Gives a stray event from the two failed calls time to show up before the lists are checked
    // for being empty.
    PumpFor(m_loop, 20);
    EXPECT_TRUE(unnamed.events.empty());
    EXPECT_TRUE(uncreated.events.empty());
}

TEST_F(AsyncSocketTest, EveryAddressOfTheHostIsTried)
{
    // "localhost" may come as ::1 first, where the peer does not listen
    ScriptedPeer peer;
    ASSERT_TRUE(peer.Start({ScriptedPeer::Say("hi\r\n")}));
    RecordingSocket socket(&m_loop);
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("localhost", peer.Port()));
    ASSERT_TRUE(PumpUntil(m_loop, [&] { return socket.received == "hi\r\n"; }));
    // If an earlier address failed, that failure must not reach the owner, who hears only the
    // outcome of the one that worked.
    EXPECT_EQ(socket.ErrorOf(kSocketEventConnect), 0);
}

TEST_F(AsyncSocketTest, OneReceiveEventUntilTheOwnerReads)
{
    ScriptedPeer peer;
    // The pause is longer than the 100 ms pumped below, so the count of one is taken while only
    // "abc" has arrived.
    ASSERT_TRUE(
        peer.Start({ScriptedPeer::Say("abc"), ScriptedPeer::Pause(300), ScriptedPeer::Say("def")}));
    RecordingSocket socket(&m_loop);
    socket.readOnEvent = false;
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
    ASSERT_TRUE(PumpUntil(m_loop, [&] { return socket.Has(kSocketEventRead); }));
    PumpFor(m_loop, 100);
    EXPECT_EQ(socket.Count(kSocketEventRead), 1);

    // The first read takes all 3 bytes and the second finds nothing. After that the arrival of
    // "def" must raise a second event.
    EXPECT_EQ(socket.ReadOnce(), 3);
    EXPECT_EQ(socket.ReadOnce(), -1);
    EXPECT_EQ(socket.GetLastError(), EWOULDBLOCK);
    ASSERT_TRUE(PumpUntil(m_loop, [&] { return socket.Count(kSocketEventRead) == 2; }));
    socket.ReadOnce();
    EXPECT_EQ(socket.received, "abcdef");
}

TEST_F(AsyncSocketTest, TheEventMaskSelectsWhatTheOwnerHears)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.Start({ScriptedPeer::Say("data"), ScriptedPeer::HangUp()}));
    RecordingSocket socket(&m_loop);
    ASSERT_TRUE(socket.Create(0, kSocketEventRead | kSocketEventClose));
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
    // The mask changes only what is reported: the connection is made and read from although its
    // connect event was not asked for.
    ASSERT_TRUE(PumpUntil(m_loop, [&] { return socket.Has(kSocketEventClose); }));
    EXPECT_EQ(socket.received, "data");
    EXPECT_FALSE(socket.Has(kSocketEventConnect));
    EXPECT_FALSE(socket.Has(kSocketEventWrite));
}

TEST_F(AsyncSocketTest, AHandlerMayDestroyTheSocket)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.Start({ScriptedPeer::Say("x")}, 2));
    for (const uint32_t in : {kSocketEventConnect, kSocketEventRead})
    {
        auto* socket = new RecordingSocket(&m_loop);
        bool destroyed = false;
        // the handler goes with the socket: nothing of it is touched after the delete
        auto destroy = [&destroyed, socket]
        {
            destroyed = true;
            delete socket;
        };
        if (in == kSocketEventConnect)
            socket->onConnect = destroy;
        else
            socket->onReceive = destroy;
        ASSERT_TRUE(socket->Create());
        ASSERT_TRUE(socket->Connect("127.0.0.1", peer.Port()));
        ASSERT_TRUE(PumpUntil(m_loop, [&] { return destroyed; })) << in;
        // Keeps the loop turning after the delete, so that anything still queued for the dead
        // socket would come out here.
        PumpFor(m_loop, 20);
    }
    EXPECT_TRUE(peer.WaitDone(5000));
}

TEST_F(AsyncSocketTest, ASendThatWouldBlockIsFollowedByASendEvent)
{
    ScriptedPeer peer;
    // The peer takes nothing during the pause, so the sends below can fill the buffers on both
    // sides.
    ASSERT_TRUE(peer.Start({ScriptedPeer::Pause(200)}));
    RecordingSocket socket(&m_loop);
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
    ASSERT_TRUE(PumpUntil(m_loop, [&] { return socket.Has(kSocketEventWrite); }));
    // Drops the write event that came with the connect, which would otherwise satisfy the wait
    // further down at once.
    socket.events.clear();

    const std::string chunk = std::string(1023, 'x') + "\n";
    size_t sent = 0;
    int result;
    // The bound of 256 MiB (256 shifted by 20 bits) ends the loop if the socket never blocks. The
    // last result is then positive and the assertion below fails instead of the test running on.
    while ((result = socket.Send(chunk.data(), static_cast<int>(chunk.size()))) > 0 &&
           sent < (256u << 20))
        sent += static_cast<size_t>(result);
    ASSERT_EQ(result, -1) << "the peer's buffers never filled";
    EXPECT_EQ(socket.GetLastError(), EWOULDBLOCK);
    ASSERT_TRUE(PumpUntil(m_loop, [&] { return socket.Has(kSocketEventWrite); }));
    EXPECT_GT(socket.Send(chunk.data(), static_cast<int>(chunk.size())), 0);
}

TEST_F(AsyncSocketTest, LayersWorkInChainOrder)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.Start({ScriptedPeer::Hear(), ScriptedPeer::Say("back\r\n")}));
    std::vector<std::string> log;
    // Locals go in reverse order: the socket first, then the layers, and last the log they refer
    // to.
    MarkLayer first('a', log);
    MarkLayer second('b', log);
    RecordingSocket socket(&m_loop);
    ASSERT_TRUE(socket.AddLayer(&first));
    ASSERT_TRUE(socket.AddLayer(&second)); // on top of the first
    EXPECT_FALSE(socket.AddLayer(&second)) << "a layer sits in one chain once";
    socket.onConnect = [&] { EXPECT_TRUE(socket.SendText("x\r\n")); };
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
    ASSERT_TRUE(PumpUntil(m_loop, [&] { return socket.received == "back\r\n"; }));

    // down: the top layer first, so the bottom one's mark ends up in front
    ASSERT_TRUE(PumpUntil(m_loop, [&] { return !peer.Records().at(0).lines.empty(); }));
    // The second layer turns "x" into "bx", then the first turns that into "abx".
    EXPECT_EQ(peer.Records().at(0).lines.at(0), "abx");
    // up: the bottom layer first
    EXPECT_EQ(log, (std::vector<std::string>{"connect a", "connect b", "read a", "read b"}));
}

TEST_F(AsyncSocketTest, ALayerLeavesTheChainWhenDestroyed)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.Start({ScriptedPeer::Hear()}));
    std::vector<std::string> log;
    MarkLayer first('a', log);
    RecordingSocket socket(&m_loop);
    {
        // The inner block ends this layer's life while it is still in the chain and before the
        // socket is created. Sending must then go straight to the first layer, which gives "ax"
        // and not "abx".
        MarkLayer second('b', log);
        ASSERT_TRUE(socket.AddLayer(&first));
        ASSERT_TRUE(socket.AddLayer(&second));
    }
    socket.onConnect = [&] { EXPECT_TRUE(socket.SendText("x\r\n")); };
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
    // The peer may not have recorded the connection yet, so the list is tested for being empty
    // before at(0), which would throw.
    ASSERT_TRUE(PumpUntil(
        m_loop, [&] { return !peer.Records().empty() && !peer.Records().at(0).lines.empty(); }));
    EXPECT_EQ(peer.Records().at(0).lines.at(0), "ax");
}
