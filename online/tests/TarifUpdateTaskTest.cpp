/*
 * Checks the daily look for new tariff data, from the decision whether it is due to the download
 * the user agrees to. IsDue weighs the clock against the day kept in the settings and records
 * today, IsNewTarifAvailable compares the server's date with the current one, and Run asks only
 * when these call for it and moves the current date on only after a successful download. Answers
 * to prompts have to be scripted before Run is called, and the download tests get their file from
 * a local nginx.
 */
#include "OnlineTestSupport.h"

#include "online/TarifUpdateTask.h"

using online_test::OnlineTest;
using online_test::Scrambled;
using online_test::TarifXml;
using platform::PromptAnswer;

namespace
{
class TarifUpdateTaskTest : public OnlineTest
{
  protected:
    // The controller belongs to the base fixture, which is built before m_task and destroyed after
    // it, so the pointer stays valid as long as the task.
    TarifUpdateTaskTest() : m_task(&m_controller) {}
    CTarifUpdateTask m_task;
};

TEST_F(TarifUpdateTaskTest, DueOnceADayUnlessSwitchedOff)
{
    // now: 14.03.2026 10:30
    const struct
    {
        // Only "1" switches the check off; empty, "0" and "2" leave it on.
        const char* frequence;
        // Blanks around the day do not matter. Text that is no usable date, such as 1.3.2026 or
        // 99.99.9999, counts as due. A day ahead of today does not, unlike in the tip of the day
        // gate.
        const char* stored;
        bool due;
        // Today is recorded even when the answer is no: 20.03.2026 is set back to 14.03.2026, so
        // the check is due again on the 15th and does not wait for the 21st.
        const char* storedAfter;
    } cases[] = {
        {"1", "", false, ""}, // off: not even recorded
        {"1", "01.01.2026", false, "01.01.2026"},
        {"", "", true, "14.03.2026"},
        {"0", "13.03.2026", true, "14.03.2026"},
        {"2", " 13.03.2026 ", true, "14.03.2026"},
        {"", "14.03.2026", false, "14.03.2026"},
        {"", "20.03.2026", false, "14.03.2026"},
        {"", "1.3.2026", true, "14.03.2026"},
        {"", "99.99.9999", true, "14.03.2026"},
        {"", "01.01.1999", true, "14.03.2026"},
    };
    for (const auto& c : cases)
    {
        m_settings->SetUpdateFrequence(c.frequence);
        m_settings->SetCheckTarif(c.stored);
        EXPECT_EQ(m_task.IsDue(), c.due) << c.frequence << " / " << c.stored;
        EXPECT_EQ(m_settings->GetCheckTarif(), c.storedAfter) << c.frequence << " / " << c.stored;
    }
}

// The first yes records the 14th and so closes the day. From 23:59:30 a minute leads to 00:00:30
// on the 15th, which opens it again.
TEST_F(TarifUpdateTaskTest, SecondCallSameDayThenAfterMidnight)
{
    m_clock.Set(platform::MakeDate(2026, 3, 14, 23, 59, 30));
    m_settings->SetCheckTarif("");
    EXPECT_TRUE(m_task.IsDue());
    EXPECT_FALSE(m_task.IsDue());
    m_clock.AdvanceSeconds(60);
    EXPECT_TRUE(m_task.IsDue());
    EXPECT_EQ(m_settings->GetCheckTarif(), "15.03.2026");
}

TEST_F(TarifUpdateTaskTest, NewTarifByTheServersDate)
{
    const struct
    {
        const char* server;
        const char* current;
        bool offered;
    } cases[] = {
        {"", "14.03.2026 08:00:00", false},
        {"14.03.20", "", false}, // shorter than 10
        {"14.03.2026 08:00:00", "14.03.2026 08:00:00", false},
        {"14.03.2026 08:00:00 UTC+1", "14.03.2026 08:00:00", false}, // 19 characters compared
        {"14.03.2026 09:00:00", "14.03.2026 08:00:00", true},
        {"14.03.2026", "14.03.2026", true}, // a current date of another length: always
        {"14.03.2026 08:00:00", "", true},
    };
    for (const auto& c : cases)
    {
        m_settings->SetTarifDate(c.server);
        m_settings->SetCurrentTarif(c.current);
        EXPECT_EQ(m_task.IsNewTarifAvailable(), c.offered) << c.server << " / " << c.current;
    }
}

// Bytes and milliseconds become bit/s, are capped, and are shown as units of 1024 bytes per
// second. 300000 bytes in 20 s are 120000 bit/s or 15000 bytes/s, and 15000 / 1024 gives 14,648.
// The cap of 150000 bit/s gives 18750 / 1024, or 18,311.
TEST(TarifSpeedTest, KilobytesPerSecondCappedAndWithComma)
{
    const struct
    {
        double bytes;
        double ms;
        const char* text;
    } cases[] = {
        {300000, 20000, "14,648"}, // 120000 bit/s
        {1000000, 8000, "18,311"}, // 1000000 bit/s, capped at 150000
        {30001, 0, "18,311"},      // no time at all: the cap, never a division
        {30001, -5, "18,311"},     {40960, 10000, "4,000"}, // 32768 bit/s
        {187500, 10000, "18,311"},                          // exactly the cap
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTarifUpdateTask::SpeedText(c.bytes, c.ms), c.text) << c.bytes << " / " << c.ms;
}

TEST_F(TarifUpdateTaskTest, RunAsksOnlyWhenNewDataAreThere)
{
    m_settings->SetTarifDate("14.03.2026 08:00:00");
    m_settings->SetCurrentTarif("14.03.2026 08:00:00");
    EXPECT_FALSE(m_task.Run(&m_mainDialog));
    EXPECT_TRUE(m_prompter.Questions().empty());

    m_settings->SetCurrentTarif("01.03.2026 08:00:00");
    m_prompter.Script({PromptAnswer::No});
    EXPECT_FALSE(m_task.Run(&m_mainDialog));
    ASSERT_EQ(m_prompter.Questions().size(), 1u);
    const platform::PromptRequest asked = m_prompter.Questions()[0].request;
    EXPECT_EQ(asked.text, "Korvex Dalvano informiert: \n\nEs sind neue Tarifdaten vorhanden!\r\n"
                          "M\xF6"
                          "chten Sie diese jetzt herunterladen?");
    EXPECT_EQ(asked.caption, "Korvex Dalvano 3.0");
    EXPECT_EQ(asked.buttons, platform::PromptButtons::YesNo);
    EXPECT_EQ(asked.icon, platform::PromptIcon::Question);
    EXPECT_TRUE(asked.systemModal);
    EXPECT_EQ(asked.owner, &m_mainDialog);
    // After a No the main dialog was not used and the current date stays, so the same data are
    // offered again at the next Run.
    EXPECT_TRUE(m_mainDialog.views.empty());
    EXPECT_EQ(m_settings->GetCurrentTarif(), "01.03.2026 08:00:00");
}

class TarifUpdateRunTest : public TarifUpdateTaskTest
{
  protected:
    // Loads providers 1 and 2 only, so that id-3 can come from nothing but the download. The
    // server date runs past 19 characters to show whether it is stored whole.
    bool Start()
    {
        if (!StartNginx())
            return false;
        LoadTarif({1, 2});
        m_settings->SetTarifUrl(m_nginx.HttpsUrl("/tarif.dat"));
        m_settings->SetTarifDate("14.03.2026 08:00:00 neu");
        m_settings->SetCurrentTarif("01.03.2026 08:00:00");
        return true;
    }
};

TEST_F(TarifUpdateRunTest, YesDownloadsInstallsAndAdvancesTheDate)
{
    if (!Start())
        return;
    // The last argument makes the file big enough to be accepted; with 20000 it is refused in the
    // next test.
    Publish("tarif.dat", Scrambled(TarifXml({1, 2, 3}, "14.03.2026", 40000)));
    // an assignment of the new provider, which the store takes up on its reload
    ASSERT_TRUE(platform::AtomicReplace(InstallFile("Pelko.dat"), "id-3=Eintrag|1/3/2026 0:0:0;"));
    m_prompter.Script({PromptAnswer::Yes});
    EXPECT_TRUE(m_task.Run(&m_mainDialog));
    // Run asked nothing beyond the one scripted question.
    EXPECT_EQ(m_prompter.Unscripted(), 0u);
    EXPECT_EQ(m_settings->GetCurrentTarif(), "14.03.2026 08:00:00 neu"); // the whole server date
    EXPECT_NE(m_model.FindProvider("id-3"), nullptr);
    std::string entry;
    double date = 0;
    EXPECT_TRUE(m_store.Lookup("id-3", entry, date));
}

TEST_F(TarifUpdateRunTest, FailedDownloadDoesNotAdvanceTheDate)
{
    if (!Start())
        return;
    Publish("tarif.dat", Scrambled(TarifXml({1, 2, 3}, "14.03.2026", 20000))); // too small
    // Yes starts the download, and Ok is kept ready for a message after its failure.
    m_prompter.Script({PromptAnswer::Yes, PromptAnswer::Ok});
    EXPECT_FALSE(m_task.Run(&m_mainDialog));
    EXPECT_EQ(m_settings->GetCurrentTarif(), "01.03.2026 08:00:00");
    EXPECT_EQ(m_model.FindProvider("id-3"), nullptr);
}
} // namespace
