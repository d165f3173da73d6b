/*
 * Checks the service's dialling from within one process: which notices a dial sends, what status,
 * list and statistics show meanwhile, and how a line ends. A test usually makes an entry, sets a
 * scenario for its number, dials with a NoticeLog as receiver and waits for the end notice before
 * it looks at the line. A line that ended by itself still answers status calls until it is hung
 * up, and after the hang-up it takes a short time until its handle becomes invalid, so many tests
 * poll with WaitUntil.
 */
#include "RasTestSupport.h"

#include "platform/base/Clock.h"
#include "platform/base/Files.h"

#include <future>

using namespace rastest;
using Notices = std::vector<std::pair<uint32_t, uint32_t>>;

namespace
{
class RasDialTest : public RasFixture
{
};

// A scenario with the login used for the dial and the notices it must produce, as pairs of state
// and error in order.
struct SequenceCase
{
    const char* scenario;
    const char* user;
    const char* password;
    Notices expected;
};

TEST_F(RasDialTest, EachScenarioReportsItsStatesAndEndsAsStatusShows)
{
    const std::string hash = platform::RasControl::PasswordHash("geheim");
    // An error arrives with the state in which the dial stopped: "fail 2 676" ends with {2, 676}
    // and state 3 is never reported. A wrong user or password ends at state 5 with 691, since the
    // login is checked there.
    const std::vector<SequenceCase> cases = {
        {"connect", "", "", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 0}, {14, 0}, {0x2000, 0}}},
        {"fail 2 676", "", "", {{0, 0}, {1, 0}, {2, 676}}},
        {"fail 3 678", "", "", {{0, 0}, {1, 0}, {2, 0}, {3, 678}}},
        {"connect user=anna", "otto", "geheim", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 691}}},
        {"connect user=anna pwsha=", "anna", "falsch", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 691}}},
        {"connect user=anna pwsha=",
         "anna",
         "geheim",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 0}, {14, 0}, {0x2000, 0}}},
    };
    ASSERT_EQ(0u, MakeEntry("Anbieter", "0192658"));
    for (const SequenceCase& c : cases)
    {
        std::string text = c.scenario;
        // The hash is known only at run time, so the table holds the text up to "pwsha=" and the
        // value is added here.
        if (text.ends_with("pwsha="))
            text += hash;
        SetScenario("0192658", text);
        NoticeLog log;
        const DvRasConn conn = log.Dial("Anbieter", c.user, c.password);
        ASSERT_NE(0u, conn) << text;
        ASSERT_TRUE(log.WaitForEnd()) << text;
        EXPECT_EQ(c.expected, log.Notices()) << text;
        // The status must repeat the last notice, for a failed dial as well, because its handle
        // stays valid until the hang-up.
        const Status st = StatusOf(conn);
        EXPECT_EQ(0u, st.rc);
        EXPECT_EQ(c.expected.back().first, st.state) << text;
        EXPECT_EQ(c.expected.back().second, st.error) << text;
        // Only a standing line is listed.
        EXPECT_EQ(c.expected.back().second == 0 ? 1u : 0u, Connections().size()) << text;
        EXPECT_EQ(0u, dvras_HangUp(conn));
        // The next round dials the same entry on the same device, so the line has to be gone
        // first.
        ASSERT_TRUE(WaitUntil([&] { return StatusOf(conn).rc == DVRAS_ERROR_INVALID_HANDLE; }));
    }
}

TEST_F(RasDialTest, ADroppingLineGoesDownWith629AndLeavesTheList)
{
    ASSERT_EQ(0u, MakeEntry("Anbieter", "0192658"));
    SetScenario("0192658", "drop 40");
    NoticeLog log;
    const DvRasConn conn = log.Dial("Anbieter");
    ASSERT_NE(0u, conn);
    ASSERT_TRUE(log.WaitForEnd());
    EXPECT_EQ(DVRAS_STATE_CONNECTED, log.Notices().back().first);
    // The line goes down by itself some time after it was connected, so the end has to be polled.
    ASSERT_TRUE(WaitUntil([&] { return StatusOf(conn).state == DVRAS_STATE_DISCONNECTED; }));
    EXPECT_EQ(629u, StatusOf(conn).error);
    EXPECT_TRUE(Connections().empty());
    // No notice after the connected one: the line's end shows in the status.
    EXPECT_EQ(7u, log.Notices().size());
    EXPECT_EQ(0u, dvras_HangUp(conn));
}

TEST_F(RasDialTest, HangUpDuringAuthenticationStopsTheNoticesAndTheLineGoesDown)
{
    // Long enough to see the line going down before it is gone.
    ASSERT_EQ(0u, platform::RasControl::SetTiming(5, 300));
    ASSERT_EQ(0u, MakeEntry("Anbieter", "0192658"));
    SetScenario("0192658", "hang 5");
    NoticeLog log;
    const DvRasConn conn = log.Dial("Anbieter");
    ASSERT_NE(0u, conn);
    ASSERT_TRUE(log.WaitForState(DVRAS_STATE_AUTHENTICATE));
    EXPECT_EQ(1u, Connections().size());

    ASSERT_EQ(0u, dvras_HangUp(conn));
    const size_t noticesAtHangUp = log.Notices().size();
    // The states 0, 1, 2, 3 and 5, one notice each.
    EXPECT_EQ(5u, noticesAtHangUp);
    // The line leaves the list with the hang-up itself, although its status can still be read
    // until it is down.
    EXPECT_TRUE(Connections().empty());
    const Status down = StatusOf(conn);
    EXPECT_EQ(0u, down.rc);
    EXPECT_EQ(DVRAS_STATE_DISCONNECTED, down.state);
    ASSERT_TRUE(WaitUntil([&] { return StatusOf(conn).rc == DVRAS_ERROR_INVALID_HANDLE; }));
    EXPECT_EQ(DVRAS_ERROR_INVALID_HANDLE, dvras_HangUp(conn));
    // Compared once the line is gone, so a late notice sent while it went down would show.
    EXPECT_EQ(noticesAtHangUp, log.Notices().size());
}

// The receiver of a notice may block until the thread that hangs up handles
// it; the hang-up must not wait for that notice.
TEST_F(RasDialTest, HangUpReturnsWhileANoticeIsBlockedInItsReceiver)
{
    // Lets the test hold the first notice inside its receiver. The future is declared after the
    // promise because members are initialised in order and it is taken from that promise.
    struct Blocking
    {
        std::promise<void> entered;
        std::promise<void> release;
        std::shared_future<void> released{release.get_future().share()};
        std::atomic<bool> left{false};
        std::atomic<int> calls{0};
    } b;
    auto callback = [](void* context, DvRasConn, uint32_t, uint32_t)
    {
        auto* self = static_cast<Blocking*>(context);
        // Only the first call blocks. Later calls are just counted, as setting the promise a
        // second time would throw.
        if (self->calls++ == 0)
        {
            self->entered.set_value();
            self->released.wait();
            self->left = true; // the last touch of *self
        }
    };
    ASSERT_EQ(0u, MakeEntry("Anbieter", "0192658"));
    SetScenario("0192658", "connect step=1");
    DvRasConn conn = 0;
    const DvRasDialParams p = DialParams("Anbieter");
    ASSERT_EQ(0u, dvras_Dial(&p, callback, &b, &conn));
    // From here on the receiver is known to be blocked, so the hang-up below really overlaps with
    // a notice.
    b.entered.get_future().wait();

    // Runs on a thread of its own so that the wait can have a limit of 10 seconds.
    auto hangUp = std::async(std::launch::async, [&] { return dvras_HangUp(conn); });
    ASSERT_EQ(std::future_status::ready, hangUp.wait_for(std::chrono::seconds(10)));
    EXPECT_EQ(0u, hangUp.get());
    b.release.set_value();
    // The object lives on this test's stack, so the receiver must have finished with it before the
    // test returns.
    ASSERT_TRUE(WaitUntil([&] { return b.left.load(); }));
    ASSERT_TRUE(WaitUntil([&] { return StatusOf(conn).rc == DVRAS_ERROR_INVALID_HANDLE; }));
    // The dial had more states to report, but after the hang-up none of them may reach the
    // receiver.
    EXPECT_EQ(1, b.calls.load());
}

TEST_F(RasDialTest, ADeviceCarriesOneLineAtATime)
{
    // The first two entries share the default device, the third has its own.
    ASSERT_EQ(0u, MakeEntry("Erster", "0191111"));
    ASSERT_EQ(0u, MakeEntry("Zweiter", "0192222"));
    ASSERT_EQ(0u, MakeEntry("Dritter", "0193333", "ISDN-Adapter Kanal 1"));
    NoticeLog first, second, third;
    const DvRasConn a = first.Dial("Erster");
    ASSERT_TRUE(first.WaitForEnd());
    const DvRasConn b = second.Dial("Zweiter");
    ASSERT_TRUE(second.WaitForEnd());
    // A busy device is reported by a notice with 633 in the first state and not by the dial call,
    // so the second dial still gets a handle.
    EXPECT_EQ((Notices{{0, 633}}), second.Notices());
    const DvRasConn c = third.Dial("Dritter");
    ASSERT_TRUE(third.WaitForEnd());
    EXPECT_EQ(DVRAS_STATE_CONNECTED, third.Notices().back().first);
    EXPECT_EQ(2u, Connections().size());
    EXPECT_TRUE(a != 0 && b != 0 && c != 0 && a != b && b != c && a != c);
    // The failed line is hung up like the two standing ones.
    for (DvRasConn conn : {a, b, c})
        EXPECT_EQ(0u, dvras_HangUp(conn));
}

TEST_F(RasDialTest, AServiceSwitchedOffAnswers711)
{
    ASSERT_EQ(0u, MakeEntry("Anbieter", "0192658"));
    NoticeLog log;
    DvRasConn conn = 0;
    DvRasDialParams p = DialParams("Anbieter");
    ASSERT_EQ(0u, dvras_Dial(&p, NoticeLog::Callback, &log, &conn));
    ASSERT_TRUE(log.WaitForEnd());
    // Switched off while a line stands, so calls on an existing handle are covered as well as new
    // ones.
    ASSERT_EQ(0u, platform::RasControl::SetEnabled(false));

    DvRasConn other = 0;
    uint32_t bytes = 0, count = 0;
    DvRasEntry e{};
    e.size = DVRAS_SIZE_ENTRY;
    uint32_t size = sizeof e;
    EXPECT_EQ(711u, dvras_Dial(&p, NoticeLog::Callback, &log, &other));
    // A refused dial must leave the handle untouched.
    EXPECT_EQ(0u, other);
    EXPECT_EQ(711u, dvras_EnumConnections(nullptr, &bytes, &count));
    EXPECT_EQ(711u, dvras_EnumEntries(nullptr, &bytes, &count));
    EXPECT_EQ(711u, dvras_EnumDevices(nullptr, &bytes, &count));
    EXPECT_EQ(711u, StatusOf(conn).rc);
    EXPECT_EQ(711u, dvras_HangUp(conn));
    EXPECT_EQ(711u, dvras_GetEntryProperties("Anbieter", &e, &size));
    EXPECT_EQ(711u, dvras_ValidateEntryName("Neu"));

    ASSERT_EQ(0u, platform::RasControl::SetEnabled(true));
    // Switching the service off only hides the line: it is still connected afterwards and can be
    // hung up normally.
    EXPECT_EQ(DVRAS_STATE_CONNECTED, StatusOf(conn).state);
    EXPECT_EQ(0u, dvras_HangUp(conn));
}

TEST_F(RasDialTest, StatisticsCountBytesAndTimeOfTheConnectedLine)
{
    // the line is down 2 s after the hang-up: time for the read right after
    // it, on a loaded machine too
    ASSERT_EQ(0u, platform::RasControl::SetTiming(5, 2000));
    ASSERT_EQ(0u, MakeEntry("Anbieter", "0192658"));
    NoticeLog log;
    const DvRasConn conn = log.Dial("Anbieter");
    ASSERT_NE(0u, conn);
    ASSERT_TRUE(log.WaitForEnd());
    DvRasStatistics s{};
    // Clears the record before each read, so no value of an earlier read can pass for a new one.
    auto read = [&]
    {
        s = {};
        s.size = DVRAS_SIZE_STATISTICS;
        return dvras_GetConnectionStatistics(conn, &s);
    };
    // Gives the line at least 50 ms of connected time, so the counters below have something to
    // show.
    ASSERT_TRUE(WaitUntil([&] { return read() == 0 && s.connectDurationMs >= 50; }));
    EXPECT_EQ(56000u, s.bitsPerSecond);
    EXPECT_GT(s.bytesSent, 0u);
    EXPECT_EQ(3 * s.bytesSent, s.bytesReceived);

    ASSERT_EQ(0u, dvras_HangUp(conn));
    // Statistics stay readable while the line goes down, but the speed is already 0.
    ASSERT_EQ(0u, read());
    const uint32_t durationAtHangUp = s.connectDurationMs;
    EXPECT_EQ(0u, s.bitsPerSecond);
    ASSERT_TRUE(WaitUntil([&] { return read() == DVRAS_ERROR_INVALID_HANDLE; }));
    EXPECT_GE(durationAtHangUp, 50u);
    s = {};
    // The size is left at 0 and the handle is gone too; error 632 shows that the size is checked
    // before the handle.
    EXPECT_EQ(632u, dvras_GetConnectionStatistics(conn, &s));
}
} // namespace

namespace
{
// How long the line has stood as the service counts it.
uint32_t StoodMs(DvRasConn conn)
{
    DvRasStatistics s{};
    s.size = DVRAS_SIZE_STATISTICS;
    EXPECT_EQ(0u, dvras_GetConnectionStatistics(conn, &s));
    return s.connectDurationMs;
}

TEST_F(RasDialTest, ALineMovedBackStandsLongerAndItsDropEndsItsTime)
{
    ASSERT_EQ(0u, MakeEntry("Anbieter", "0192658"));
    NoticeLog log;
    const DvRasConn conn = log.Dial("Anbieter");
    ASSERT_NE(0u, conn);
    ASSERT_TRUE(log.WaitForEnd());
    const uint32_t before = StoodMs(conn);
    ASSERT_EQ(0u, platform::RasControl::Backdate(conn, 59000));
    // At least, not exactly: the line's time runs on between the two reads. With 100 ms before,
    // the second read gives 59100 or more.
    EXPECT_GE(StoodMs(conn), before + 59000);
    EXPECT_EQ(DVRAS_STATE_CONNECTED, StatusOf(conn).state) << "still up";
    EXPECT_EQ(DVRAS_ERROR_INVALID_PARAMETER, platform::RasControl::Backdate(conn, 0xFFFFFFFFu))
        << "never before the clock began";

    // the drop is the service's record of the line's end: its time stands still
    ASSERT_EQ(0u, platform::RasControl::Drop(conn));
    const uint32_t atDrop = StoodMs(conn);
    // Long enough for a running counter to move, so equal values show that it stopped.
    platform::SleepMs(30);
    EXPECT_EQ(atDrop, StoodMs(conn));
    EXPECT_EQ(DVRAS_ERROR_INVALID_HANDLE, platform::RasControl::Backdate(conn, 1000))
        << "only a standing line";
    // A dropped line still has its handle and takes a hang-up as usual.
    EXPECT_EQ(0u, dvras_HangUp(conn));
}

// The stored list carries a mark of the machine's start. Changing the mark in the file stands in
// for a restart.
TEST_F(RasDialTest, LinesFromAnEarlierStartOfTheMachineAreGone)
{
    ASSERT_EQ(0u, MakeEntry("Anbieter", "0192658"));
    DvRasConn conn = 0;
    const DvRasDialParams p = DialParams("Anbieter");
    ASSERT_EQ(0u, dvras_Dial(&p, nullptr, nullptr, &conn));
    ASSERT_EQ(1u, Connections().size());

    const std::string path = m_root.File("ras/connections");
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(path, text));
    const size_t boot = text.find("boot=");
    ASSERT_NE(std::string::npos, boot);
    // Replaces the text from "boot=" up to the end of its line and leaves the stored lines as they
    // are, so only the mark can make them disappear.
    text.replace(boot, text.find('\n', boot) - boot, "boot=frueher");
    ASSERT_TRUE(platform::AtomicReplace(path, text, 0600));
    EXPECT_TRUE(Connections().empty());
    EXPECT_EQ(6u, StatusOf(conn).rc);
    DvRasConn next = 0;
    ASSERT_EQ(0u, dvras_Dial(&p, nullptr, nullptr, &next));
    // The old lines are dropped but the count of handles goes on, so a caller still holding an old
    // handle cannot reach a new line with it.
    EXPECT_GT(next, conn); // numbers are never given twice
    EXPECT_EQ(0u, dvras_HangUp(next));
}
} // namespace
