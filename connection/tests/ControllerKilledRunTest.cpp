// A connection whose run was killed: the next start bills only what that run
// had not written, split where the tariff changes as the running meter
// splits it, and a start killed at any point of that billing leaves the next
// start to finish it, with no record lost or written twice.
#include "connection/tests/ControllerTestSupport.h"

#include "platform/base/Clock.h"
#include "platform/base/DateText.h"
#include "platform/base/DateTime.h"
#include "platform/base/Files.h"
#include "platform/ras/RasControl.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifMoment.h"
#include "tariffs/TarifProtocol.h"
#include "tariffs/TarifProvider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace connection_test;

namespace
{
constexpr double kMsPerDay = 86400000.0;
// The connected sequence may take a little fake time before it starts the
// meter: the case's later moments move with it, which keeps them on the same
// side of each price change for this many seconds.
constexpr double kLeeway = 20.0;
constexpr const char* kNotice = "Eine Verbindung aus dem letzten Lauf von Dalvano bestand noch.";

// 3 ct a minute before nine, 1.5 from nine; 60-second units, 10 ct to dial in
const TestProvider kMorning{
    "id-7",
    "Morgenfrei",
    "019301007",
    "1.5",
    "60",
    "10",
    "<freiminuten>J</freiminuten>"
    "<rule><lt v=\"stunde.tag\" o=\"9\"/><set a=\"preis\" b=\"3\"/></rule>"};
// free while fewer than 60 minutes are counted, then 1.5 ct
const TestProvider kFreeHour{
    "id-10",
    "Freistunde",
    "019301010",
    "1.5",
    "60",
    "10",
    "<freiminuten>J</freiminuten>"
    "<rule><lt v=\"online.monat\" o=\"60\"/><set a=\"preis\" b=\"0\"/></rule>"};

std::vector<TestProvider> Providers()
{
    std::vector<TestProvider> list = DefaultProviders();
    list.push_back(kMorning);
    list.push_back(kFreeHour);
    return list;
}

double At(int hour, int minute, int second = 0)
{
    return platform::MakeDate(2026, 1, 1, hour, minute, second);
}

struct Killed
{
};

struct Record
{
    bool continued;
    float price;
    long units;
    double start; // local date-time, as if the line came up at the case's moment
};

struct Case
{
    const char* what;
    const TestProvider* provider;
    int counted;  // the provider's online minutes before the connection
    bool outside; // dialled by an older version, which kept nothing
    double connectAt;
    double rankAt; // a ranking of the killed run counts its minutes so far (0: none)
    double killAt; // the run is killed
    double restartAt;
    std::vector<Record> records; // the whole connection's, in the log's order
    size_t writtenByRun;         // how many of them the killed run wrote
    double cents;
    int counter;
    const char* cost; // the notice's last line: the sum of what was billed now
};

// The controller whose dial ends at a moment the test chooses: the fake
// clock runs ahead while the real line comes up.
class PinnedDialController : public CActiveProvider
{
  public:
    using CActiveProvider::CActiveProvider;
    std::function<void()> afterDial;

  protected:
    int DialOnce(char* prefix, char* user, char* password) override
    {
        const int result = CActiveProvider::DialOnce(prefix, user, password);
        if (afterDial)
            afterDial();
        return result;
    }
};

class ControllerKilledRunTest : public ControllerTest
{
  protected:
    DvRasConn Line() const
    {
        for (const DvRasConnection& c : dialtest::Connections())
            if (std::string(c.entryName) == kProductEntryName)
                return c.handle;
        return 0;
    }
    size_t Notices() const
    {
        size_t n = 0;
        for (const auto& q : Boxes())
            n += q.request.text.rfind(kNotice, 0) == 0 ? 1 : 0;
        return n;
    }
    std::string LastNotice() const
    {
        const std::vector<platform::ScriptedPrompter::Question> boxes = Boxes();
        for (auto q = boxes.rbegin(); q != boxes.rend(); ++q)
            if (q->request.text.rfind(kNotice, 0) == 0)
                return q->request.text;
        return {};
    }
    int Counter(const std::string& id)
    {
        CTarifProtocol* record = nullptr;
        return m_model.GetProtocolStore().Lookup(id, record) ? record->GetOnlineMinutes() : -1;
    }
    bool Kept() const
    {
        return platform::FileExists(platform::JoinPath(m_folder, CKeptConnection::kFileName));
    }
    // The hook that ends the controller at its durable point `at` (0: never).
    static std::function<void()> KillAt(int at, int& points)
    {
        points = 0;
        return [at, &points]
        {
            if (++points == at)
                throw Killed{};
        };
    }
    // A fresh start on a machine with the case's counter and no line.
    void Prepare(const Case& c)
    {
        KillController();
        m_controller = std::make_unique<PinnedDialController>(
            &m_settings, m_settings.GetDefaultProvider(), &m_messages, &m_report, &m_main);
        m_costLog.lines.clear();
        ASSERT_TRUE(CKeptConnection::Clear(m_folder));
        m_clock.Set(c.connectAt);
        Start(Providers(), false);
        CTarifProtocol counter;
        counter.SetOnlineMinutes(c.counted);
        counter.SetCalls(1);
        m_model.GetProtocolStore().Add(c.provider->id, counter);
        int flags = 0;
        m_model.RankProviders(flags, nullptr);
        ASSERT_TRUE(m_controller->Initialize()) << BoxTexts();
    }
    // The line stands until `at` while no program runs: its own time goes on.
    void StandUntil(double at, double upAt)
    {
        Run(std::max(0.0, (at - platform::Now()) * 86400.0));
        const DvRasConn line = Line();
        ASSERT_NE(line, 0u);
        uint64_t stood = 0;
        ASSERT_TRUE(m_controller->GetSession().GetLineStoodMs(line, stood));
        const auto want = static_cast<uint64_t>(std::llround((at - upAt) * kMsPerDay));
        ASSERT_GE(want, stood);
        ASSERT_EQ(0u, platform::RasControl::Backdate(line, static_cast<uint32_t>(want - stood)));
    }

    // The killed run, ended at its durable point `meterKill` or else at the
    // case's moment; then a start ended at its point `checkKill` (0: not
    // killed), then one that goes through. The points the first start
    // reached go to `checkPoints`.
    void Play(const Case& c, int meterKill, int checkKill, int& checkPoints)
    {
        Prepare(c);
        const std::string id = c.provider->id;
        double upAt = 0.0;
        if (c.outside)
        {
            std::string output;
            // the entry as an older version left it, without what this one puts in
            (void)dialtest::RunTool({"delete", kProductEntryName}, &output);
            ASSERT_EQ(0,
                      dialtest::RunTool({"create", kProductEntryName, c.provider->number}, &output))
                << output;
            ASSERT_EQ(0, dialtest::RunTool(
                             {"dial", kProductEntryName, "--number", c.provider->number}, &output))
                << output;
            upAt = platform::Now();
            m_late = upAt - c.connectAt;
        }
        else
        {
            // the tariff of the moment, as the ranking refresh of each minute keeps it
            m_main.beforeBillingTick = [this, id]
            { Provider(id).EvaluateNow(CTarifMoment(false, platform::Now())); };
            m_main.watchLine = false;
            // the line comes up at the case's moment
            static_cast<PinnedDialController&>(*m_controller).afterDial = [this, &c]
            { m_clock.Set(c.connectAt); };
            ASSERT_TRUE(ConnectTo(id)) << BoxTexts();
            const double start = m_controller->GetSession().GetConnectionStart();
            m_late = start - c.connectAt;
            ASSERT_GE(m_late, 0.0);
            ASSERT_LE(m_late, kLeeway / 86400.0);
            // the line's own time runs on the real clock: it came up just before
            uint64_t stood = 0;
            ASSERT_TRUE(m_controller->GetSession().GetLineStoodMs(Line(), stood));
            upAt = start - static_cast<double>(stood) / kMsPerDay;
            int meterPoints = 0;
            m_controller->SetDurablePointHook(KillAt(meterKill, meterPoints));
            try
            {
                if (c.rankAt > 0.0)
                {
                    Run((c.rankAt + m_late - platform::Now()) * 86400.0);
                    int flags = 0;
                    m_model.RankProviders(flags, &Provider(id));
                }
                Run((c.killAt + m_late - platform::Now()) * 86400.0);
                ASSERT_EQ(meterKill, 0) << "the run reached " << meterPoints << " points";
            }
            catch (const Killed&)
            {
            }
            m_main.beforeBillingTick = nullptr;
        }
        KillController();
        StandUntil(c.restartAt + m_late, upAt);

        Start(Providers(), false);
        m_controller->SetDurablePointHook(KillAt(checkKill, checkPoints));
        try
        {
            ASSERT_TRUE(m_controller->Initialize()) << BoxTexts();
        }
        catch (const Killed&)
        {
            KillController();
            Start(Providers(), false);
            ASSERT_TRUE(m_controller->Initialize()) << BoxTexts();
        }
    }

    double m_late = 0.0; // how much later than the case's moment the line came up
    void Expect(const Case& c)
    {
        ASSERT_EQ(m_costLog.lines.size(), c.records.size());
        const double late = m_late;
        for (size_t i = 0; i < c.records.size(); ++i)
        {
            SCOPED_TRACE("record " + std::to_string(i));
            const CCostSegment& line = m_costLog.lines[i];
            const Record& want = c.records[i];
            EXPECT_EQ(line.providerId, c.provider->id);
            EXPECT_EQ(line.continued, want.continued);
            EXPECT_FLOAT_EQ(line.price, want.price);
            EXPECT_EQ(line.units, want.units);
            EXPECT_NEAR(line.start, want.start + late, 0.5 / 86400.0);
            // one after the other, none over another, the last to the restart
            const double end =
                i + 1 < c.records.size() ? m_costLog.lines[i + 1].start : c.restartAt + late;
            EXPECT_NEAR(line.end, end, 0.5 / 86400.0);
        }
        EXPECT_EQ(std::llround(m_costLog.Sum() * 10.0), std::llround(c.cents * 10.0));
        EXPECT_EQ(Counter(c.provider->id), c.counter);
        EXPECT_EQ(Line(), 0u) << "hung up";
        EXPECT_FALSE(Kept()) << "nothing kept once it is billed";
    }
};

const Case kCases[] = {
    {"killed five minutes after a price change, which its run wrote",
     &kMorning,
     0,
     false,
     At(8, 51),
     At(9, 2),
     At(9, 4, 30),
     At(9, 4, 30),
     {{false, 3.0f, 9, At(8, 51)}, {true, 1.5f, 5, At(9, 0)}},
     1,
     10 + 9 * 3.0 + 5 * 1.5,
     14, // 11 counted by the run at 09:02, 3 more by the next start
     "Kosten: 0.075 EUR"},
    {"killed before any change; its line stood on across nine",
     &kMorning,
     0,
     false,
     At(8, 58, 10),
     0.0,
     At(8, 59, 30),
     At(9, 9, 50),
     {{false, 3.0f, 2, At(8, 58, 10)}, {true, 1.5f, 10, At(9, 0, 10)}},
     0,
     10 + 2 * 3.0 + 10 * 1.5,
     12,
     "Kosten: 0.310 EUR"},
    {"the same line dialled by an older version, which kept nothing",
     &kMorning,
     0,
     true,
     At(8, 58, 10),
     0.0,
     At(8, 58, 10),
     At(9, 9, 50),
     {{false, 3.0f, 2, At(8, 58, 10)}, {true, 1.5f, 10, At(9, 0, 10)}},
     0,
     10 + 2 * 3.0 + 10 * 1.5,
     12,
     "Kosten: 0.310 EUR"},
    {"59 of 60 free minutes used: one more is free",
     &kFreeHour,
     59,
     false,
     At(10, 0),
     0.0,
     At(10, 0, 30),
     At(10, 10, 10),
     {{false, 0.0f, 1, At(10, 0)}, {true, 1.5f, 10, At(10, 1)}},
     0,
     10 + 10 * 1.5,
     59 + 11,
     "Kosten: 0.250 EUR"},
};
} // namespace

TEST_F(ControllerKilledRunTest, TheNextStartBillsWhatTheKilledRunHadNotWrittenAsTheMeterBillsIt)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        const size_t notices = Notices();
        int points = 0;
        Play(c, 0, 0, points);
        Expect(c);
        EXPECT_EQ(Notices(), notices + 1) << BoxTexts();
        // what was billed now, from the first record it wrote
        const std::string notice = LastNotice();
        const CCostSegment& first = m_costLog.lines[c.writtenByRun];
        EXPECT_NE(notice.find(std::string("Tarif: ") + c.provider->name +
                              "\nRufnummer: " + c.provider->number +
                              "\nBeginn: " + platform::ShortDateText(first.start) + " " +
                              platform::LongTimeText(first.start) + "\n"),
                  std::string::npos)
            << notice;
        EXPECT_TRUE(notice.ends_with(c.cost)) << notice;
    }
}

TEST_F(ControllerKilledRunTest, AStartKilledAtAnyPointOfThatBillingLeavesNothingLostOrTwice)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        int points = 0;
        Play(c, 0, 0, points);
        ASSERT_GE(points, 4) << "kept, written, hung up, cleared";
        for (int kill = 1; kill <= points; ++kill)
        {
            SCOPED_TRACE("the start killed at its point " + std::to_string(kill) + " of " +
                         std::to_string(points));
            const size_t notices = Notices();
            int reached = 0;
            Play(c, 0, kill, reached);
            Expect(c);
            // the notice comes once the check is through: a kill after its
            // last point takes the notice with it, never a record
            EXPECT_EQ(Notices(), notices + (kill < points ? 1 : 0)) << BoxTexts();
        }
    }
}

TEST_F(ControllerKilledRunTest,
       ARunKilledWhileItWritesTheSegmentOfAPriceChangeLeavesItToTheNextStart)
{
    const Case& c = kCases[0];
    // its points at nine: the state kept with the segment, the segment written
    for (const int kill : {1, 2})
    {
        SCOPED_TRACE("the run killed at its point " + std::to_string(kill));
        int points = 0;
        Play(c, kill, 0, points);
        Case atNine = c;
        atNine.counter = 14; // nothing counted by the run, all by the next start
        Expect(atNine);
    }
}
