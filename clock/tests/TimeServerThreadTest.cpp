/*
 * Runs the time synchronisation thread against a local SNTP responder, and in the last test
 * against chronyd, with a fake clock and a fake clock setter. A test chooses the server's answer,
 * calls Sync and then looks at the reported code and text, the setter's requests, the stored time
 * of the last connection and the cached failure counts. Clock, setter and responder last for a
 * whole test: a successful setting moves the clock for the next round, and request counts add up.
 * Tests with several rounds therefore compare with values read at the start of a round or with
 * running totals.
 */
#include "ClockTestSupport.h"

#include "platform/testsupport/ScopedEnv.h"
#include "tests/peers/sntp/SntpPeers.h"

#include <chrono>
#include <cmath>
#include <ctime>

using clock_test::ClockTest;
using Answer = peers::SntpResponder::Answer;

namespace
{
// Dates are numbers of days, so a second is this fraction of one.
constexpr double kSecond = 1.0 / 86400.0;

// Replies spoilt in one way each, which no exchange may take.
const struct
{
    const char* what;
    // Changes the answer in one way and leaves its offset alone, so the caller decides what the
    // reply would do if it were taken. A hold of 10 s, for example, is longer than the real local
    // round trip and makes the delay negative.
    void (*spoil)(Answer&);
} kSpoilt[] = {
    {"wrong originate", [](Answer& a) { a.echoOriginate = false; }},
    {"client mode", [](Answer& a) { a.mode = 3; }},
    {"stratum 0", [](Answer& a) { a.stratum = 0; }},
    {"stratum 16", [](Answer& a) { a.stratum = 16; }},
    {"alarm leap", [](Answer& a) { a.leap = 3; }},
    {"no transmit", [](Answer& a) { a.zeroTransmit = true; }},
    {"no receive", [](Answer& a) { a.zeroReceive = true; }},
    {"negative round trip", [](Answer& a) { a.holdSeconds = 10.0; }},
    {"short", [](Answer& a) { a.length = 40; }},
};

class TimeServerThreadTest : public ClockTest
{
  protected:
    TimeServerThreadTest()
    {
        // Fatal assertions cannot be used in a constructor, so a responder that did not open is
        // recorded as an ordinary failure.
        EXPECT_TRUE(m_responder.Ok());
        // both preferred servers are the responder
        WriteList({"127.0.0.1", "127.0.0.1"});
    }
    // The answer is set before the thread asks. An empty result means that no report came, which
    // callers check before they read it.
    std::optional<clock_test::SyncResult> SyncWith(const Answer& answer, uint32_t timeoutMs = 2000)
    {
        m_responder.SetAnswer(answer);
        return Sync(m_responder.Port(), {}, timeoutMs);
    }
    peers::SntpResponder m_responder;
};
} // namespace

// The limit is 45 s in either direction, and 44.5 lies just inside it. The text is then "0.0" and
// not the measured offset.
TEST_F(TimeServerThreadTest, ClockWithinFortyFiveSecondsIsLeftAlone)
{
    for (double offset : {0.0, 40.0, -40.0, 44.5})
    {
        Answer answer;
        answer.offsetSeconds = offset;
        const auto result = SyncWith(answer);
        ASSERT_TRUE(result) << offset;
        EXPECT_EQ(result->code, kTimeServerClockRight) << offset;
        EXPECT_EQ(result->text, "0.0");
    }
    EXPECT_TRUE(m_setter.Requests().empty());
    // One request for each of the four offsets: a usable reply ends the sync at its first attempt.
    EXPECT_EQ(m_responder.Requests(), 4);
    // The connection is recorded although the clock was not touched.
    EXPECT_TRUE(LastNtpConnect());
}

TEST_F(TimeServerThreadTest, ClockFiftySecondsOffIsSet)
{
    for (double offset : {50.0, -50.0})
    {
        // Read anew in each round, because the first one moves the clock 50 s on and the second
        // brings it back.
        const double before = m_clock.UtcNow();
        Answer answer;
        answer.offsetSeconds = offset;
        const size_t requests = m_setter.Requests().size();
        const auto result = SyncWith(answer);
        ASSERT_TRUE(result) << offset;
        EXPECT_EQ(result->code, kTimeServerClockSet);
        EXPECT_NEAR(std::atof(result->text.c_str()), offset, 0.01);
        // An offset of 50 s gives a text such as "50.0000": the point is at index 2 and the length
        // is 7.
        ASSERT_EQ(result->text.size(), result->text.find('.') + 5) << "four decimals";
        ASSERT_EQ(m_setter.Requests().size(), requests + 1);
        // the setter is given the server's absolute time
        EXPECT_NEAR(m_setter.Requests().back(), before + offset * kSecond, 1.01 * kSecond);
    }
    const auto last = LastNtpConnect();
    ASSERT_TRUE(last);
    // The stored time is in whole Unix seconds and agrees with the clock after the setting. A
    // stamp from before it would be 50 s out.
    EXPECT_EQ(*last, std::to_string(std::llround(platform::UnixSecondsFromDate(m_clock.UtcNow()))));
}

// The offset must come from UTC on both sides. Mixing local time with the server's UTC would look
// like an error of whole hours, and the clock would be set wrongly in every zone but UTC.
TEST_F(TimeServerThreadTest, TheClockIsJudgedAndSetInAbsoluteTimeInAnyZone)
{
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"})
    {
        SCOPED_TRACE(zone);
        const platform::test::ScopedEnv tz("TZ", zone);
        // the zone's offset now, which the system's local time follows
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ASSERT_TRUE(localtime_r(&now, &local));
        // Seconds east of UTC, for example 3600 for Berlin in winter and -18000 for New York.
        const auto zoneOffset = static_cast<int>(local.tm_gmtoff);
        platform::SystemClock system;
        EXPECT_NEAR((system.Now() - system.UtcNow()) / kSecond, zoneOffset, 1.0);
        // The fake clock gets the zone's offset before its time is set, so that its local time and
        // its UTC differ as the system's do.
        m_clock.SetUtcOffset(zoneOffset);
        for (const double offset : {0.0, 50.0})
        {
            SCOPED_TRACE(offset);
            const double utc = system.UtcNow();
            m_clock.Set(utc + zoneOffset * kSecond); // right to the second
            const size_t requests = m_setter.Requests().size();
            Answer answer;
            answer.offsetSeconds = offset;
            const auto result = SyncWith(answer);
            ASSERT_TRUE(result);
            if (offset == 0.0)
            {
                EXPECT_EQ(result->code, kTimeServerClockRight);
                EXPECT_EQ(m_setter.Requests().size(), requests);
                continue;
            }
            EXPECT_EQ(result->code, kTimeServerClockSet);
            ASSERT_EQ(m_setter.Requests().size(), requests + 1);
            EXPECT_NEAR(m_setter.Requests().back(), utc + offset * kSecond, 1.01 * kSecond);
            // The setter is given UTC while the clock shows local time. For Berlin in winter and
            // an offset of 50 s, the clock reads utc plus 3650 s.
            EXPECT_NEAR(m_clock.Now(), utc + (offset + zoneOffset) * kSecond, 1.01 * kSecond);
        }
    }
}

TEST_F(TimeServerThreadTest, ForgedRepliesAreIgnoredWhileTheGenuineOneIsAwaited)
{
    // a flood of forged replies that would put the clock an hour on, then
    // the server's own
    std::vector<Answer> replies;
    // Five rounds of the nine kinds make 45 forged replies ahead of the genuine one, all as
    // answers to a single request.
    for (int round = 0; round < 5; ++round)
        for (const auto& c : kSpoilt)
        {
            Answer forged;
            // An hour is far from the genuine 50 s, so the reported text shows which reply was
            // taken.
            forged.offsetSeconds = 3600.0;
            c.spoil(forged);
            replies.push_back(forged);
        }
    Answer genuine;
    genuine.offsetSeconds = 50.0;
    replies.push_back(genuine);
    m_responder.SetAnswers(replies);
    const auto result = Sync(m_responder.Port());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->code, kTimeServerClockSet);
    EXPECT_NEAR(std::atof(result->text.c_str()), 50.0, 0.01);
    // A refused reply does not use up the attempt. The thread goes on listening on the same
    // request.
    EXPECT_EQ(m_responder.Requests(), 1) << "the first attempt got it";
    ASSERT_EQ(m_setter.Requests().size(), 1u);
}

TEST_F(TimeServerThreadTest, ForgedShortAndMissingRepliesAreFailures)
{
    // each a reply 50 s off, which would set the clock, spoilt in one way;
    // each attempt waits its whole time for a better one
    std::vector<std::pair<const char*, void (*)(Answer&)>> cases;
    for (const auto& c : kSpoilt)
        cases.emplace_back(c.what, c.spoil);
    // Silence is added here and is not part of kSpoilt, whose entries the flood test sends as real
    // packets.
    cases.emplace_back("silence", [](Answer& a) { a.silent = true; });
    constexpr uint32_t kWaitMs = 200;
    int requests = 0;
    for (const auto& [what, spoil] : cases)
    {
        SCOPED_TRACE(what);
        Answer answer;
        answer.offsetSeconds = 50;
        spoil(answer);
        const auto start = std::chrono::steady_clock::now();
        const auto result = SyncWith(answer, kWaitMs);
        // The lower bound shows that a bad reply does not end an attempt early: each of the
        // kMaxAttempts attempts lasts its full 200 ms.
        EXPECT_GE(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(CTimeServerThread::kMaxAttempts * kWaitMs));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->code, kTimeServerFailed);
        EXPECT_EQ(result->text, "0.0");
        // The responder counts over the whole test, so the expected number is a running total.
        requests += CTimeServerThread::kMaxAttempts;
        EXPECT_EQ(m_responder.Requests(), requests);
    }
    EXPECT_TRUE(m_setter.Requests().empty());
    // A reply that was refused does not count as a connection.
    EXPECT_FALSE(LastNtpConnect());
}

// A stratum 0 reply to our own request with one of these codes bans the host. The ban is kept by
// host name, so the second list entry, which is the same address, is not asked either.
TEST_F(TimeServerThreadTest, AServerThatWavesUsOffIsAskedOnceInARun)
{
    for (const char* code : {"RATE", "DENY", "RSTR"})
    {
        SCOPED_TRACE(code);
        Answer kiss;
        kiss.stratum = 0;
        kiss.referenceId = code;
        kiss.offsetSeconds = 50;
        m_responder.SetAnswer(kiss);
        const int before = m_responder.Requests();
        // Both syncs share this object, which is how the ban outlasts the first one. The next code
        // needs a new one, or its server would already be banned and never asked.
        const auto bans = std::make_shared<CTimeServerBans>();
        for (int sync = 0; sync < 2; ++sync)
        {
            const auto result = Sync(m_responder.Port(), {}, 2000, bans);
            ASSERT_TRUE(result);
            EXPECT_EQ(result->code, kTimeServerFailed);
        }
        EXPECT_EQ(m_responder.Requests() - before, 1) << "not asked again";
        EXPECT_TRUE(bans->IsBanned("127.0.0.1"));
    }
    // a kiss code with a stamp that is not ours bans nothing
    Answer forged;
    forged.stratum = 0;
    forged.referenceId = "DENY";
    forged.echoOriginate = false;
    m_responder.SetAnswer(forged);
    const auto bans = std::make_shared<CTimeServerBans>();
    // The short timeout matters because the forged reply is ignored and each attempt runs its full
    // time.
    Sync(m_responder.Port(), {}, 200, bans);
    EXPECT_FALSE(bans->IsBanned("127.0.0.1"));
    EXPECT_TRUE(m_setter.Requests().empty());
}

// A server time before 1970 or from February 2037 on is not believed. The sync then reports the
// clock as right and not as a failure, whatever the size of the offset.
TEST_F(TimeServerThreadTest, ImplausibleServerTimeLeavesTheClock)
{
    // The distance in days times 86400 gives seconds. The hour added below puts the server's time
    // past the start of the month.
    const double toFebruary2037 = (platform::MakeDate(2037, 2, 1) - m_clock.Now()) * 86400.0;
    // Goes back by the whole Unix time and 10 s more, which lands 10 s before 1 January 1970.
    const double before1970 = -(platform::UnixSecondsFromDate(m_clock.UtcNow()) + 10.0);
    for (double offset : {toFebruary2037 + 3600.0, before1970})
    {
        Answer answer;
        answer.offsetSeconds = offset;
        const auto result = SyncWith(answer);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->code, kTimeServerClockRight) << offset;
    }
    EXPECT_TRUE(m_setter.Requests().empty());
}

TEST_F(TimeServerThreadTest, RefusedClockSettingIsAFailure)
{
    m_setter.SetSucceed(false);
    Answer answer;
    answer.offsetSeconds = 120.0;
    const auto result = SyncWith(answer);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->code, kTimeServerFailed);
    // A single request to the setter: its refusal ends the sync and is not tried again with
    // another server.
    EXPECT_EQ(m_setter.Requests().size(), 1u);
    EXPECT_TRUE(LastNtpConnect()); // the server did answer
}

TEST_F(TimeServerThreadTest, NoListOrEmptyListIsAFailure)
{
    for (const char* list : {"", "\r\n \r\n"})
    {
        // Clears what an earlier round may have cached, so that the list file alone decides.
        platform::RemoveFile(File(CTimeServerList::kCacheFile));
        // The empty string stands for a list file that does not exist, the other text for one
        // whose lines name no host.
        if (*list)
            ASSERT_TRUE(platform::AtomicReplace(File(CTimeServerList::kListFile), list));
        else
            platform::RemoveFile(File(CTimeServerList::kListFile));
        const auto result = Sync(m_responder.Port());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->code, kTimeServerFailed);
    }
    EXPECT_EQ(m_responder.Requests(), 0);
}

// The first two attempts go to the two preferred servers, and later ones to the server that the
// chooser picks. A failed sync adds one to the picked server's count, however many attempts it
// got, so the count equals the round until the 26th failure removes the entry.
TEST_F(TimeServerThreadTest, FailingServerDropsOutAfterItsTwentySixthFailure)
{
    // five servers that refuse (no one listens there on the port); the
    // choice from the third attempt on always takes the third server
    WriteList({"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"});
    ASSERT_TRUE(CTimeServerList(m_folder).Load());
    const auto third = [](int, int) { return 2; };
    for (int round = 1; round <= 26; ++round)
    {
        const auto result = Sync(m_responder.Port(), third);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->code, kTimeServerFailed);
        const auto cached = Cached();
        if (round < 26)
        {
            ASSERT_EQ(cached.size(), 5u) << round;
            EXPECT_EQ(cached[2].failures, round);
        }
        else
        {
            ASSERT_EQ(cached.size(), 4u);
            // The entry behind the removed one has moved up to its place.
            EXPECT_EQ(cached[2].host, "127.0.0.5");
        }
        // the preferred servers are never counted
        EXPECT_EQ(cached[0].failures, 0);
        EXPECT_EQ(cached[1].failures, 0);
    }
    EXPECT_EQ(m_responder.Requests(), 0);
}

TEST_F(TimeServerThreadTest, AnsweringServerGetsItsCountCleared)
{
    // The preferred servers refuse and the responder stands third, so it is reached from the third
    // attempt on.
    WriteList({"127.0.0.2", "127.0.0.3", "127.0.0.1", "127.0.0.4"});
    CTimeServerList list(m_folder);
    ASSERT_TRUE(list.Load());
    // Below the limit for removal, so the entry is still in the cache when the sync starts.
    list.Entries()[2].failures = 20;
    ASSERT_TRUE(list.Save());
    const auto result = Sync(m_responder.Port(), [](int, int) { return 2; });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->code, kTimeServerClockRight);
    EXPECT_EQ(Cached()[2].failures, 0);
}

TEST_F(TimeServerThreadTest, CloseDuringAnExchangeEndsWithoutAReport)
{
    Answer answer;
    answer.silent = true;
    m_responder.SetAnswer(answer);
    // The thread is started directly here and finds the responder's port through this machine
    // setting.
    SetMachine("TimeServerPort", std::to_string(m_responder.Port()));
    CTimeServerThread thread(&m_owner, m_folder, m_settings.get());
    ASSERT_TRUE(thread.Start());
    thread.RequestSync();
    // Waits until the request has arrived, so that Stop meets the thread while it waits for a
    // reply and not before it has sent anything.
    while (m_responder.Requests() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(thread.Stop(5000));
    // Well below the 5 s that Stop allows, so the wait for the reply was broken off.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Delivers what may still be queued. Without it a report posted just before the stop would go
    // unnoticed.
    m_loop.PumpPending();
    EXPECT_TRUE(m_owner.results.empty());
}

// chronyd as the time server, with the fake clock on the real time.
class ChronyTimeServerTest : public ClockTest
{
  protected:
    // Returns false when the test cannot go on, and the caller must then return at once.
    bool StartChrony()
    {
        if (!peers::ChronyPeer::Installed())
        {
            // GTEST_SKIP returns without a value, which a function returning bool cannot do, so it
            // runs in a lambda of its own. It leaves the lambda only, hence the explicit false.
            [] { GTEST_SKIP() << "chronyd is not installed"; }();
            return false;
        }
        const bool started = m_chrony.Start(m_root.File("chrony"));
        EXPECT_TRUE(started) << m_chrony.Log();
        // Two names for the same local chronyd fill both preferred places.
        WriteList({"127.0.0.1", "localhost"});
        return started;
    }
    // Puts the fake clock on the real time, `behind` seconds late.
    void SetRealTime(double behind)
    {
        platform::SystemClock system;
        // Set takes local time, so the zone's offset is added to UTC before the delay is taken
        // off. With behind at 50, the server appears 50 s ahead.
        m_clock.Set(system.UtcNow() + (kWinterOffset - behind) / 86400.0);
    }
    peers::ChronyPeer m_chrony;
};

TEST_F(ChronyTimeServerTest, RightClockIsConfirmedAndLateClockIsSet)
{
    if (!StartChrony())
        return;
    SetRealTime(0.0);
    auto result = Sync(m_chrony.Port());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->code, kTimeServerClockRight);
    EXPECT_TRUE(m_setter.Requests().empty());

    SetRealTime(50.0);
    // Taken before the sync, because the sync moves the clock. The tolerance below leaves room for
    // the real time that passes during the exchange.
    const double expected = m_clock.UtcNow() + 50.0 * kSecond;
    result = Sync(m_chrony.Port());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->code, kTimeServerClockSet);
    EXPECT_NEAR(std::atof(result->text.c_str()), 50.0, 1.0);
    ASSERT_EQ(m_setter.Requests().size(), 1u);
    EXPECT_NEAR(m_setter.Requests()[0], expected, 2.0 * kSecond);
}
