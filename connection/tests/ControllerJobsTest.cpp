/*
 * Checks which follow-up jobs the controller runs once a line is up, in what order, and when it
 * leaves them out. Each test first sets what is due in the task double and the settings, then
 * connects, and afterwards reads the recorded calls, timers, messages and dialogs. The first two
 * tests share a helper that connects, lets time pass and hangs up; the others drive the connection
 * themselves, to lose the line in the middle of a job or to change a price while connected.
 */
#include "connection/tests/ControllerTestSupport.h"

#include "platform/loop/MainWindowMessages.h"
#include "platform/ras/RasControl.h"
#include "tariffs/TarifProvider.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace connection_test;

namespace
{
class ControllerJobsTest : public ControllerTest
{
  protected:
    void SetUp() override
    {
        auto providers = DefaultProviders();
        providers.push_back(kFirstPageProvider);
        Start(providers);
        m_settings.SetTarifUpdateTip("Neue Tarife!");
        m_settings.SetDailyTip("Tipp des Tages");
    }
    // Connects, lets the one-shot timers of the jobs fire, and hangs up.
    void ConnectRunHangUp(const char* provider)
    {
        ASSERT_TRUE(ConnectTo(provider)) << BoxTexts();
        Run(1.5);
        // Both timers are sampled while the line is still up, so the callers' expectations don't
        // depend on what HangUp does to them.
        updaterArmed = HasMainTimer(IDT_START_UPDATER);
        mailArmed = HasMainTimer(IDT_MAIL_POLL);
        m_controller->HangUp();
    }
    bool updaterArmed = false;
    bool mailArmed = false;
};
} // namespace

TEST_F(ControllerJobsTest, JobConnectionRunsOnlyTheFirstPageAndTheServerInformation)
{
    // Tip, speed test and mailbox poll are all switched on here, so their absence below comes from
    // the job connection and not from idle settings.
    m_tasks.tipDue = true;
    m_tasks.serverInfoNew = true;
    WriteUserValue("ProviderCheck", "1");
    WriteUserValue("POP3", "1");
    m_controller->SetJobConnection(true);
    ConnectRunHangUp("id-8");
    EXPECT_EQ(m_tasks.pages, std::vector<std::string>{"http://www.morvena.example/flubber"});
    EXPECT_EQ(m_tasks.calls, (std::vector<std::string>{"ServerInfo local", "ServerInfo forced"}));
    EXPECT_TRUE(m_controller->GetServerInfoFetched());
    EXPECT_FALSE(updaterArmed);
    EXPECT_FALSE(mailArmed);
    EXPECT_EQ(m_mail.starts, 0);
    EXPECT_EQ(m_main.CountTimer(IDT_URL_OF_DAY), 0u);
    EXPECT_EQ(m_main.CountTimer(IDT_TO_TRAY), 0u);
}

TEST_F(ControllerJobsTest, OrdinaryConnectionRunsTheJobsInOrder)
{
    struct Case
    {
        const char* what;
        // Goes to ProviderCheck: 1 tests on each connection unless skipTest is set, 2 tests only
        // when tipDue is set, 0 does not test.
        int mode;
        bool tipDue;
        bool afterDll;
        bool skipTest;
        bool updateLoads;
        const char* pop3;
        std::vector<std::string> tasks; // after the server information
        std::vector<std::string> infos;
        size_t urlOfDay;
        int mailStarts;
    };
    // TarifUpdate is expected in mode 0 and in mode 2 without a due test. A skipped test in mode 1
    // does not fall back to it: that list stays empty. The tip text appears only with afterDll,
    // the one case that sets no IDT_URL_OF_DAY timer.
    const Case cases[] = {
        {"test after every dial-in",
         1,
         false,
         false,
         false,
         false,
         "0",
         {"ProviderTest id-1"},
         {},
         1,
         0},
        {"daily test, tip of the day due",
         2,
         true,
         false,
         false,
         false,
         "0",
         {"ServerInfo forced", "ProviderTest id-1"},
         {},
         1,
         0},
        {"daily test not due: tariff update",
         2,
         false,
         false,
         false,
         true,
         "0",
         {"TarifUpdate"},
         {"Neue Tarife!"},
         1,
         0},
        {"test skipped once", 1, false, false, true, false, "0", {}, {}, 1, 0},
        {"mailbox poll", 0, false, false, false, false, "1", {"TarifUpdate"}, {}, 1, 1},
        {"started by the library",
         0,
         true,
         true,
         false,
         false,
         "0",
         {"ServerInfo forced", "TarifUpdate"},
         {"Tipp des Tages"},
         0,
         0},
    };
    // Set once for the whole table, so a case without TarifUpdate shows a decision of the
    // controller, not an update that wasn't due.
    m_tasks.updateDue = true;
    m_tasks.serverInfoNew = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteUserValue("ProviderCheck", std::to_string(c.mode));
        WriteUserValue("POP3", c.pop3);
        m_tasks.tipDue = c.tipDue;
        m_tasks.updateLoadsTariff = c.updateLoads;
        m_tasks.calls.clear();
        m_dialogs.infos.clear();
        m_mail.starts = 0;
        // Both flags are written on each pass, because one controller serves all the cases and
        // must not carry a flag over from the one before.
        m_controller->SetAfterDll(c.afterDll);
        m_controller->SetSkipProviderTest(c.skipTest);
        // The window's counts run on through the loop, so each case is judged by the difference
        // from these starting values.
        const size_t urlBefore = m_main.CountTimer(IDT_URL_OF_DAY);
        const size_t trayBefore = m_main.CountTimer(IDT_TO_TRAY);
        const size_t refreshBefore = m_main.CountMessages(MYWM_REFRESH_RANKING, 0);
        const size_t mailStatusBefore =
            m_main.CountMessages(MYWM_DIAL_STATUS, kDialStatusMailRequest);
        ConnectRunHangUp("id-1");
        EXPECT_EQ(m_tasks.calls, c.tasks);
        EXPECT_EQ(m_dialogs.infos, c.infos);
        EXPECT_EQ(m_main.CountTimer(IDT_URL_OF_DAY) - urlBefore, c.urlOfDay);
        EXPECT_EQ(m_main.CountTimer(IDT_TO_TRAY) - trayBefore, 1u);
        EXPECT_TRUE(updaterArmed);
        EXPECT_EQ(m_mail.starts, c.mailStarts);
        EXPECT_EQ(mailArmed, c.mailStarts > 0);
        EXPECT_EQ(m_main.CountMessages(MYWM_DIAL_STATUS, kDialStatusMailRequest) - mailStatusBefore,
                  static_cast<size_t>(c.mailStarts));
        // a speed test without new data and a loaded update both refresh the ranking
        const bool refreshes =
            (c.mode == 1 && !c.skipTest) || (c.mode == 2 && c.tipDue) || c.updateLoads;
        // Worked through the table, this gives one refresh for each of the first three cases and
        // none for the last three: the skipped test ran nothing, and the other two ran an update
        // that loaded no tariff.
        EXPECT_EQ(m_main.CountMessages(MYWM_REFRESH_RANKING, 0) - refreshBefore,
                  refreshes ? 1u : 0u);
        EXPECT_TRUE(m_tasks.pages.empty()); // no first page for this provider
    }
    EXPECT_NE(std::find(m_main.statusLines.begin(), m_main.statusLines.end(),
                        "Sende POP3 Request ..... "),
              m_main.statusLines.end());
}

TEST_F(ControllerJobsTest, ALineLostDuringTheJobsEndsThem)
{
    m_tasks.updateDue = true;
    // Dropping the handle from inside the update puts the loss between two jobs, so whatever would
    // follow the update must notice it.
    m_tasks.duringUpdate = [&]
    { platform::RasControl::Drop(m_controller->GetSession().GetRasConnHandle()); };
    m_main.watchLine = false;
    ASSERT_TRUE(ConnectTo("id-1"));
    // No time is run after ConnectTo, so the update must already have happened by the time it
    // returns.
    EXPECT_EQ(m_tasks.calls.back(), "TarifUpdate");
    EXPECT_FALSE(HasMainTimer(IDT_START_UPDATER));
    EXPECT_EQ(m_main.CountTimer(IDT_URL_OF_DAY), 0u);
    EXPECT_TRUE(m_controller->IsLineLost());
    m_controller->HandleLostConnection();
    // One cost line in total: the lost connection is billed, and only once.
    EXPECT_EQ(m_costLog.lines.size(), 1u);
}

TEST_F(ControllerJobsTest, APriceRiseAfterATariffUpdateOffersACheaperTariff)
{
    // The offer needs a rise above a small tolerance: from 1.5 to 1.5002 brings one message, to
    // 1.5001 none, and a fall to 1.4998 none.
    const std::pair<float, size_t> cases[] = {{0.0002f, 1}, {0.0001f, 0}, {-0.0002f, 0}};
    ASSERT_TRUE(ConnectTo("id-1"));
    CTarifProvider& provider = Provider("id-1");
    for (const auto& [rise, offers] : cases)
    {
        const size_t before = m_main.CountMessages(MYWM_CHEAPER_TARIFF, kCheaperTariffOffer);
        provider.SetPrice(1.5f + rise);
        // The argument is the old price; the new one must already be set in the provider.
        m_controller->CheckPriceChange(1.5f);
        EXPECT_EQ(m_main.CountMessages(MYWM_CHEAPER_TARIFF, kCheaperTariffOffer) - before, offers)
            << rise;
    }
    m_controller->HangUp();
}
