/*
 * Drives the tariff download dialog and its task against nginx on loopback and checks exit code,
 * measured size, prompts, window texts and the installed tariff file. A typical test calls Start,
 * publishes a scrambled list and calls RunDialog, where the fake main dialog moves a fake clock
 * until the view has ended. Dialog, task and prompter live for a whole test, so runs within one
 * test share them and questions pile up. Checks after a run therefore look at the newest view and
 * question, or compare counts.
 */
#include "OnlineTestSupport.h"

#include "online/TarifUpdateTask.h"

using online_test::OnlineTest;
using online_test::ReadFile;
using online_test::RecordingDownloadView;
using online_test::Scrambled;
using online_test::TarifXml;
using platform::PromptAnswer;

namespace
{
// Compared byte for byte, line breaks included: this text has CR LF where the two below have a
// bare LF.
const char* const kDownloadError =
    "Datei konnte nicht erfolgreich heruntergeladen werden oder\r\n"
    "Sie besitzen nicht die notwendigen Berechtigungen zum Schreiben\r\n"
    "der Tarifdatei in das Dalvano Programmverzeichnis!";
const char* const kUpdateError = "Tarifdaten konnten nicht erfolgreich\naktualisiert werden!";
// The umlauts are single bytes. The literal is split after \xE4 because a hex escape swallows each
// hex digit that follows, and the "c" of "chsten" is one.
const char* const kNextStart = "Tarifdatei wurde erfolgreich geladen!\nDie neuen Tarife stehen "
                               "beim n\xE4"
                               "chsten Programmstart zur Verf\xFCgung";

class DlgDownloadTest : public OnlineTest
{
  protected:
    DlgDownloadTest() : m_task(&m_controller) {}

    // False when nginx is missing or did not start. Callers must return then, since a skip raised
    // inside a helper leaves only that helper.
    bool Start()
    {
        if (!StartNginx())
            return false;
        // Providers 1 and 2 are the starting point; the tests publish lists with an id-3, so
        // finding it in the model tells that the new list was loaded.
        LoadTarif({1, 2});
        // Read after LoadTarif, which writes the file; ExpectInstalledUnchanged compares against
        // these bytes.
        m_installed = ReadFile(InstallFile("tarif.dat"));
        m_settings->SetTarifUrl(m_nginx.HttpsUrl("/tarif.dat"));
        return true;
    }
    // Runs the dialog as the main dialog would; the code it ended with.
    int RunDialog(bool testMode)
    {
        m_dialog.SetTask(&m_task);
        m_dialog.m_bTestMode = testMode;
        return m_mainDialog.RunDownloadDialog(m_dialog);
    }
    // The view of the latest run. Needs a RunDialog before it, as back() of an empty deque is
    // undefined.
    const RecordingDownloadView& View() const { return m_mainDialog.views.back(); }
    // Each question since the test began as "caption: text", oldest first.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& q : m_prompter.Questions())
            texts.push_back(q.request.caption + ": " + q.request.text);
        return texts;
    }
    void ExpectInstalledUnchanged() const
    {
        EXPECT_TRUE(ReadFile(InstallFile("tarif.dat")) == m_installed);
    }

    CTarifUpdateTask m_task;
    CDlgDownload m_dialog;
    std::string m_installed;
};

// The size must exceed 30000 bytes: exactly 30000 ends with the download error, 30001 is measured
// and installed.
TEST_F(DlgDownloadTest, SizeTestAtThirtyThousandBytes)
{
    if (!Start())
        return;
    const struct
    {
        size_t size;
        bool measured;
    } cases[] = {{30000, false}, {30001, true}};
    // The refused size has to come first: the second round replaces tarif.dat, after which it no
    // longer equals m_installed.
    for (const auto& c : cases)
    {
        const std::string file = Scrambled(TarifXml({1, 2, 3}, "14.03.2026", c.size));
        // Shows that the padding hit the size and that scrambling keeps the length, without which
        // the limit would not be met to the byte.
        ASSERT_EQ(file.size(), c.size);
        Publish("tarif.dat", file);
        m_prompter.Script({PromptAnswer::Ok});
        const int code = RunDialog(false);
        EXPECT_EQ(m_dialog.m_bMeasured, c.measured) << c.size;
        EXPECT_EQ(code, c.measured ? COnlineTaskParent::kIdOk : COnlineTaskParent::kIdCancel);
        if (c.measured)
        {
            EXPECT_EQ(m_dialog.m_dBytes, 30001.0);
            EXPECT_TRUE(ReadFile(InstallFile("tarif.dat")) == file);
            EXPECT_FALSE(platform::FileExists(InstallFile("tarif.sic")));
        }
        else
        {
            ExpectInstalledUnchanged();
            EXPECT_EQ(Messages().back(), std::string("Fehler: ") + kDownloadError);
        }
    }
}

TEST_F(DlgDownloadTest, CheckResultsInTariffAndTestMode)
{
    if (!Start())
        return;
    // A list {1, 3} lacks this provider. It is still installed on disk, but the model keeps the
    // old list and, outside test mode, the user is told about the next program start.
    m_session.provider = m_model.FindProvider("id-2"); // the connection's provider
    struct Case
    {
        const char* what;
        std::vector<int> ids; // empty: a broken file
        bool testMode;
        int code;
        const char* message; // nullptr: none
        // Whether the model in memory holds id-3 after the run, apart from what lies on disk.
        bool reloaded;
    };
    const Case cases[] = {
        {"usable", {1, 2, 3}, false, COnlineTaskParent::kIdOk, nullptr, true},
        {"usable, test", {1, 2, 3}, true, COnlineTaskParent::kIdOk, nullptr, true},
        {"without the connected provider",
         {1, 3},
         false,
         COnlineTaskParent::kIdOk,
         kNextStart,
         false},
        {"without the connected provider, test",
         {1, 3},
         true,
         COnlineTaskParent::kIdOk,
         nullptr,
         false},
        {"unusable", {}, false, COnlineTaskParent::kIdCancel, kUpdateError, false},
        {"unusable, test", {}, true, COnlineTaskParent::kIdCancel, nullptr, false},
    };
    for (const Case& c : cases)
    {
        // An earlier case may have installed and loaded id-3, so each case goes back to providers
        // 1 and 2, on disk and in the model.
        m_installed = Scrambled(TarifXml({1, 2}, "01.03.2026"));
        ASSERT_TRUE(platform::AtomicReplace(InstallFile("tarif.dat"), m_installed));
        m_model.ReloadTarif();
        // 35000 bytes lie above the 30000 limit, so the run gets as far as checking the content.
        std::string plain = TarifXml(c.ids, "14.03.2026", 35000);
        // The first 20 characters end inside the XML declaration; with the blanks the file has
        // 35020 bytes, large enough to be measured but not parseable.
        if (c.ids.empty())
            plain = plain.substr(0, 20) + std::string(35000, ' '); // breaks off
        Publish("tarif.dat", Scrambled(plain));
        const size_t asked = m_prompter.Questions().size();
        // Scripted only where a question is expected; a surplus one shows in the message count and
        // in Unscripted below.
        if (c.message)
            m_prompter.Script({PromptAnswer::Ok});
        EXPECT_EQ(RunDialog(c.testMode), c.code) << c.what;
        EXPECT_TRUE(m_dialog.m_bMeasured) << c.what;
        const auto messages = Messages();
        ASSERT_EQ(messages.size(), asked + (c.message ? 1 : 0)) << c.what;
        if (c.message)
        {
            const platform::PromptRequest q = m_prompter.Questions().back().request;
            EXPECT_EQ(q.text, c.message) << c.what;
            EXPECT_EQ(q.icon, platform::PromptIcon::Warning) << c.what;
            EXPECT_EQ(q.owner, &m_dialog) << c.what;
        }
        if (c.code == COnlineTaskParent::kIdOk)
            EXPECT_TRUE(ReadFile(InstallFile("tarif.dat")) == Scrambled(plain)) << c.what;
        else
            ExpectInstalledUnchanged();
        EXPECT_EQ(m_model.FindProvider("id-3") != nullptr, c.reloaded) << c.what;
    }
    EXPECT_EQ(m_prompter.Unscripted(), 0u);
}

TEST_F(DlgDownloadTest, WindowTextsOfBothModes)
{
    if (!Start())
        return;
    Publish("tarif.dat", Scrambled(TarifXml({1, 2, 3}, "14.03.2026", 31000)));
    RunDialog(false);
    EXPECT_EQ(View().caption, "Korvex Dalvano Download");
    // Compares the whole sequence of texts set, not just the last one. Each run gets a new view,
    // so the second run starts with empty lists.
    EXPECT_EQ(View().texts.at(CDlgDownload::kIdUpperLine),
              (std::vector<std::string>{"Download der Tarifdaten ...",
                                        "Download der Tarifdaten ... Bitte warten.",
                                        "Tarifmodell wird neu berechnet ... Bitte warten"}));
    EXPECT_EQ(View().texts.at(CDlgDownload::kIdLowerLine), (std::vector<std::string>{"", ""}));
    RunDialog(true);
    // Split for the same reason as above: the "b" after \xDC would be read as a hex digit.
    EXPECT_EQ(View().caption, "Test der \xDC"
                              "bertragungsgeschwindigkeit");
    EXPECT_EQ(View().texts.at(CDlgDownload::kIdUpperLine),
              (std::vector<std::string>{"Download der Testdaten ...",
                                        "Download der Testdaten ... Bitte warten."}));
    EXPECT_EQ(View().texts.at(CDlgDownload::kIdLowerLine).back(),
              "In wenigen Augenblicken erhalten Sie die Auswertung der \xDC"
              "bertragungsgeschwindigkeiten.");
}

TEST_F(DlgDownloadTest, WorkStartsOneSecondAfterTheWindowShows)
{
    if (!Start())
        return;
    Publish("tarif.dat", Scrambled(TarifXml({1, 2, 3}, "14.03.2026", 31000)));
    m_dialog.SetTask(&m_task);
    // A view of its own, because RunDownloadDialog would move the clock at once and hide the state
    // between showing the window and starting the work.
    RecordingDownloadView view;
    const uint64_t shown = platform::TickMs();
    m_dialog.OnInitDialog(&view);
    uint64_t due = 0;
    ASSERT_TRUE(m_loop.HasTimer(&m_dialog, CDlgDownload::kStartTimer, &due));
    // An exact comparison works because the fake clock moves only when the loop waits.
    EXPECT_EQ(due - shown, 1000u);
    EXPECT_FALSE(view.ended);
    // The timer comes due within this wait and the whole download runs inside it, so the view has
    // ended on return.
    m_loop.Wait(1000);
    EXPECT_TRUE(view.ended);
    EXPECT_FALSE(m_loop.HasTimer(&m_dialog, CDlgDownload::kStartTimer));
    // the fake clock stood still during the download: no time, the speed cap
    EXPECT_EQ(m_dialog.m_dMilliseconds, 0.0);
    EXPECT_EQ(CTarifUpdateTask::SpeedText(m_dialog.m_dBytes, m_dialog.m_dMilliseconds), "18,311");
}

TEST_F(DlgDownloadTest, NotConnectedOrNoAddressMeansNoMeasurement)
{
    if (!Start())
        return;
    Publish("tarif.dat", Scrambled(TarifXml({1, 2, 3}, "14.03.2026", 31000)));
    // Round 0 has no connection, round 1 an address that is neither http nor https. Both must end
    // like a failed download.
    for (int round = 0; round < 2; ++round)
    {
        if (round == 0)
            m_controller.connected = false;
        else
            m_settings->SetTarifUrl("ftp://127.0.0.1/tarif.dat");
        m_prompter.Script({PromptAnswer::Ok});
        EXPECT_EQ(RunDialog(false), COnlineTaskParent::kIdCancel);
        EXPECT_FALSE(m_dialog.m_bMeasured);
        EXPECT_EQ(Messages().back(), std::string("Fehler: ") + kDownloadError);
        ExpectInstalledUnchanged();
        // Connected again, so that in round 1 the address alone is the cause.
        m_controller.connected = true;
    }
    EXPECT_TRUE(m_nginx.AccessLog(0, 0).empty());
}

TEST_F(DlgDownloadTest, AFailedSwapIsReportedAndTheDateStays)
{
    if (!Start())
        return;
    // "tarif.dat" turned into a folder: the rename cannot replace it
    ASSERT_TRUE(platform::RemoveFile(InstallFile("tarif.dat")));
    ASSERT_TRUE(platform::MakeDirectories(InstallFile("tarif.dat") + "/inside"));
    Publish("tarif.dat", Scrambled(TarifXml({1, 2, 3}, "14.03.2026", 31000)));
    m_settings->SetTarifDate("14.03.2026 08:00:00");
    m_settings->SetCurrentTarif("01.03.2026 08:00:00");
    // Yes answers the first question of Run, Ok the error at its end.
    m_prompter.Script({PromptAnswer::Yes, PromptAnswer::Ok});
    EXPECT_FALSE(m_task.Run(&m_mainDialog));
    EXPECT_EQ(Messages().back(), std::string("Fehler: ") + kDownloadError);
    // The current date must not move on while the old list is in use, or the failed update would
    // pass for a done one.
    EXPECT_EQ(m_settings->GetCurrentTarif(), "01.03.2026 08:00:00");
    EXPECT_EQ(m_model.FindProvider("id-3"), nullptr);
}
} // namespace
