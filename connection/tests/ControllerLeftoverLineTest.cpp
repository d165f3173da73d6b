// A line of the product's entry that a killed run left standing: the
// start-up check ends it and bills the time it stood, and leaves every
// other line to the connection watch.
#include "connection/tests/ControllerTestSupport.h"

#include "platform/base/ChildProcess.h"
#include "platform/base/Clock.h"
#include "platform/base/DateTime.h"
#include "platform/loop/Prompter.h"
#include "platform/ras/RasControl.h"
#include "settings/Settings.h"
#include "tariffs/TarifProtocol.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

using namespace connection_test;

namespace
{
constexpr const char* kLeftoverNotice =
    "Eine Verbindung aus dem letzten Lauf von Dalvano bestand noch.";

class ControllerLeftoverLineTest : public ControllerTest
{
  protected:
    // A program outside Dalvano, with the dialer tool.
    static void Outside(const std::vector<std::string>& args)
    {
        std::string output;
        ASSERT_EQ(0, dialtest::RunTool(args, &output)) << args[0] << ": " << output;
    }
    // The line a run left on the entry: dialled by a process that has
    // ended since.
    static DvRasConn LeftBehind(const std::string& entry, const std::string& number)
    {
        Outside({"dial", entry, "--number", number});
        return Line(entry);
    }
    static DvRasConn Line(const std::string& entry)
    {
        for (const DvRasConnection& c : dialtest::Connections())
            if (entry == c.entryName)
                return c.handle;
        return 0;
    }
    size_t Notices() const
    {
        size_t n = 0;
        for (const auto& q : Boxes())
            n += q.request.text.rfind(kLeftoverNotice, 0) == 0 ? 1 : 0;
        return n;
    }
};

// a provider with free minutes, whose price is higher before nine
constexpr const char* kFreeMinutesAndMorningPrice =
    "<freiminuten>J</freiminuten>"
    "<rule><lt v=\"stunde.tag\" o=\"9\"/><set a=\"preis\" b=\"3\"/></rule>";
const TestProvider kCounted{
    "id-7", "Morgenfrei", "019301007", "1.5", "60", "10", kFreeMinutesAndMorningPrice};

std::vector<TestProvider> Providers()
{
    std::vector<TestProvider> list = DefaultProviders();
    list.push_back(kCounted);
    return list;
}
} // namespace

TEST_F(ControllerLeftoverLineTest, TheLineAKilledRunLeftIsEndedBilledAndCounted)
{
    Start(Providers(), false);
    m_model.GetProtocolStore().Add("id-7", CTarifProtocol());
    Outside({"create", kProductEntryName, "019301007"});
    const DvRasConn line = LeftBehind(kProductEntryName, "019301007");
    ASSERT_NE(line, 0u);
    // it came up at 08:57:54.7 (the clock reads 09:00) and has stood 125.3 s
    uint64_t stood = 0;
    ASSERT_TRUE(m_controller->GetSession().GetLineStoodMs(line, stood));
    ASSERT_EQ(0u, platform::RasControl::Backdate(line, static_cast<uint32_t>(125300 - stood)));

    const double before = platform::Now();
    ASSERT_TRUE(m_controller->Initialize()) << BoxTexts();
    EXPECT_EQ(Line(kProductEntryName), 0u) << "hung up";
    ASSERT_EQ(m_costLog.lines.size(), 1u);
    const CCostSegment& record = m_costLog.lines[0];
    EXPECT_EQ(record.providerId, "id-7");
    EXPECT_EQ(record.phoneNumber, "019301007");
    EXPECT_GE(record.end, before);
    EXPECT_LE(record.end, platform::Now());
    EXPECT_NEAR((record.end - record.start) * 86400.0, 125.3, 0.15);
    // at the tariff of its start, with the dial-in fee: 3 begun units at 3 cents
    EXPECT_FALSE(record.continued);
    EXPECT_EQ(record.takt, 60);
    EXPECT_FLOAT_EQ(record.price, 3.0f);
    EXPECT_EQ(record.units, 3);
    EXPECT_NEAR(record.CostCents(), 10.0 + 3 * 3.0, 1e-6);
    EXPECT_FLOAT_EQ(Provider("id-7").GetPrice(), 1.5f) << "its tariff of now again";

    // the usage counters: its minutes (a begun one counts); the call was
    // counted by the run that dialled it
    CTarifProtocol* counters = nullptr;
    ASSERT_TRUE(m_model.GetProtocolStore().Lookup("id-7", counters));
    EXPECT_EQ(counters->GetOnlineMinutes(), 3);
    EXPECT_EQ(counters->GetCalls(), 0);

    ASSERT_EQ(Notices(), 1u) << BoxTexts();
    const platform::PromptRequest box = Boxes().back().request;
    EXPECT_EQ(box.text, std::string(kLeftoverNotice) +
                            "\nSie wurde jetzt getrennt und in das Kostenprotokoll eingetragen.\n\n"
                            "Tarif: Morgenfrei\nRufnummer: 019301007\nBeginn: 01.01.2026 "
                            "08:57:54\nDauer: 00:02:05\nKosten: 0.190 EUR");
    EXPECT_EQ(box.icon, platform::PromptIcon::Information);

    // once ended it is gone: the next start finds nothing
    ASSERT_TRUE(m_controller->Initialize()) << BoxTexts();
    EXPECT_EQ(m_costLog.lines.size(), 1u);
    EXPECT_EQ(Notices(), 1u);
}

TEST_F(ControllerLeftoverLineTest, OnlyAProvidersNumberAsTheProgramDialsItMakesTheLineItsOwn)
{
    struct Case
    {
        const char* entry;
        const char* dialString;
        const char* number; // on the line
        const char* billed; // the provider, or nothing: left to the connection watch
    };
    const Case cases[] = {
        {kProductEntryName, "", "019301001", "id-1"},
        {kProductEntryName, "0,", "0,019301002", "id-2"}, // behind the dial prefix
        {kProductEntryName, "0,", "019301002", "id-2"},
        {kProductEntryName, "", "0,019301002", nullptr},   // a prefix the program does not dial
        {kProductEntryName, "", "0190019301001", nullptr}, // a premium number ending in one
        {kProductEntryName, "", "9301001", nullptr},
        {kProductEntryName, "", "0900666", nullptr},
        {"Fremd", "", "019301001", nullptr}, // a provider's number, another entry
        {"Dalvano", "", "019301001", nullptr},
    };
    Start(DefaultProviders(), false);
    for (const char* entry : {kProductEntryName, "Fremd", "Dalvano"})
        Outside({"create", entry, "019301001"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.entry << " " << c.number << " behind \"" << c.dialString << "\"");
        m_settings.SetDefaultDialString(c.dialString);
        m_costLog.lines.clear();
        const size_t notices = Notices();
        const DvRasConn line = LeftBehind(c.entry, c.number);
        ASSERT_NE(line, 0u);
        ASSERT_TRUE(m_controller->Initialize()) << BoxTexts();
        if (c.billed)
        {
            EXPECT_EQ(Line(c.entry), 0u);
            ASSERT_EQ(m_costLog.lines.size(), 1u);
            EXPECT_EQ(m_costLog.lines[0].providerId, c.billed);
            EXPECT_EQ(Notices(), notices + 1);
        }
        else
        {
            EXPECT_EQ(Line(c.entry), line) << "left standing";
            EXPECT_TRUE(m_costLog.lines.empty());
            EXPECT_EQ(Notices(), notices);
            EXPECT_EQ(0u, dvras_HangUp(line));
        }
    }
}

TEST_F(ControllerLeftoverLineTest, ALineItsDiallerStillHoldsIsLeftAndOneThatNeverCameUpCostsNothing)
{
    Start(DefaultProviders(), false);
    Outside({"create", kProductEntryName, "019301001"});
    SetScenario("019301001", "hang 5"); // the dial never comes up
    int dialler = 0;
    ASSERT_TRUE(platform::ChildProcess::Start(
        {DALVANO_DIALER_TOOL, "dial", kProductEntryName, "--timeout", "60000"}, {}, &dialler));
    ASSERT_TRUE(dialtest::WaitUntil([&] { return Line(kProductEntryName) != 0; }));
    const DvRasConn line = Line(kProductEntryName);

    ASSERT_TRUE(m_controller->Initialize()) << BoxTexts();
    EXPECT_EQ(Line(kProductEntryName), line) << "its dialler holds it";

    ::kill(dialler, SIGKILL);
    ASSERT_EQ(platform::ChildProcess::WaitFor(dialler, 5000), platform::ChildProcess::State::Ended);
    ASSERT_EQ(Line(kProductEntryName), line) << "the dial goes on without it";
    ASSERT_TRUE(m_controller->Initialize()) << BoxTexts();
    EXPECT_EQ(Line(kProductEntryName), 0u) << "ended";
    EXPECT_TRUE(m_costLog.lines.empty());
    EXPECT_EQ(Notices(), 0u) << BoxTexts();
}
