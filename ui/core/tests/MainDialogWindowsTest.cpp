/*
 * Tests how the main dialog works with the windows it opens: the quick test's hint and download,
 * the speed test's result window and the question for free minutes. Each test writes its registry
 * values, starts the dialog, presets the fake view's answers and then calls the dialog's commands
 * directly. The fake view's counters add up over a whole test, so each expected number includes
 * the earlier steps.
 */
#include "MainDialogTestSupport.h"

#include "connection/ActiveProvider.h"
#include "platform/loop/MainWindowMessages.h"

namespace ui_core_test
{
using namespace main_ids;
using platform::PromptAnswer;

namespace
{
// Has the form FakeView records, caption, bar and upper line. The literal is split after \xDC
// because a hex escape would otherwise swallow the "be" that follows as further digits.
const char* const kSpeedTestDownload = "Test der \xDC"
                                       "bertragungsgeschwindigkeit|Download der Testdaten ... "
                                       "Bitte warten.";
} // namespace

TEST_F(MainDialogTest, QuickTestAsksFirstMeasuresOnAJobConnectionAndHangsUp)
{
    WriteUserValue("ShowQuickTestInfo", "1");
    // With "0" connecting runs no speed test of its own, so the downloads counted below come from
    // the quick test alone.
    WriteUserValue("ProviderCheck", "0");
    Start();
    ConnectTo("id-2");
    m_dlg->OnDisconnect();

    m_view.hintAnswer = platform::kIdCancel;
    m_dlg->OnQuickTest();
    EXPECT_EQ(m_view.hintsShown, 1);
    EXPECT_TRUE(m_view.downloads.empty()) << "\"Nein\" cancels the quick test";
    EXPECT_TRUE(m_dlg->GetSettings().GetShowQuickTestInfo());

    // "Ja" with the box: no hint next time; the measurement's download
    // fails (its server is a closed local port) and says so
    m_view.hintAnswer = platform::kIdOk;
    m_view.hintDontShowAgain = true;
    // The one scripted answer is for the box about the failed measurement; Unscripted() staying 0
    // shows that no other box came up.
    m_prompter.Script({PromptAnswer::Ok});
    m_dlg->OnQuickTest();
    EXPECT_EQ(m_view.downloads, std::vector<std::string>{kSpeedTestDownload});
    EXPECT_EQ(m_prompter.Unscripted(), 0u) << BoxTexts();
    EXPECT_FALSE(m_dlg->GetSettings().GetShowQuickTestInfo());
    EXPECT_FALSE(m_dlg->GetController()->IsConnected());
    EXPECT_FALSE(m_dlg->GetController()->IsJobConnection());
    EXPECT_EQ(m_view.GetRowProviderId(m_view.GetSelectedRow()), "id-2");

    m_dlg->OnQuickTest();
    EXPECT_EQ(m_view.hintsShown, 2) << "the hint is not shown again";
    EXPECT_EQ(m_view.downloads.size(), 2u);

    // the user's next connection still runs its own speed test
    WriteUserValue("ProviderCheck", "1");
    m_prompter.Script({PromptAnswer::Ok});
    ConnectTo("id-2");
    Run(2);
    EXPECT_EQ(m_view.downloads.size(), 3u) << BoxTexts();
    m_dlg->OnDisconnect();
}

TEST_F(MainDialogTest, TheSpeedTestResultsStayUntilTheirWindowSaysItClosed)
{
    WriteUserValue("ProviderCheck", "2");
    Start();
    m_dlg->OnProviderTest();
    ASSERT_NE(m_dlg->GetProviderCheckResult(), nullptr);
    EXPECT_EQ(m_view.resultWindow, m_dlg->GetProviderCheckResult());
    // The first window is still open here, so the view is handed a second one and its count goes
    // to 2.
    m_dlg->OnProviderTest(); // one in place of the other
    EXPECT_EQ(m_view.resultWindowsShown, 2);
    ASSERT_EQ(m_view.resultWindow, m_dlg->GetProviderCheckResult());

    // The getter hands out a const pointer, hence the cast. OnOK only posts its message, so the
    // result object lives on until the loop runs.
    const_cast<CDlgProviderCheckResult*>(m_dlg->GetProviderCheckResult())->OnOK();
    EXPECT_NE(m_dlg->GetProviderCheckResult(), nullptr) << "the message is posted";
    Run(0.1);
    EXPECT_EQ(m_dlg->GetProviderCheckResult(), nullptr);
    EXPECT_EQ(m_view.resultWindow, nullptr);

    WriteUserValue("ProviderCheck", "0");
    m_dlg->OnProviderTest(); // the options instead
    EXPECT_EQ(m_view.resultWindowsShown, 2);
}

TEST_F(MainDialogTest, AFreeMinutesProviderWithoutCountersAsksForThemBeforeTheDial)
{
    // A copy, because the default list is shared and const.
    auto providers = DefaultProviders();
    providers.push_back(
        {"id-6", "Freiminuten", "019301006", "0.5", "60", "0", "<freiminuten>J</freiminuten>"});
    WriteTarif(providers);
    Start();
    m_view.freeMinutesAnswer = platform::kIdCancel;
    ConnectTo("id-6");
    EXPECT_EQ(m_view.freeMinutesShown, 1);
    EXPECT_FALSE(m_dlg->GetController()->IsConnected());
    EXPECT_EQ(m_dlg->GetStatusMessage(), "Verbindung zu Freiminuten wurde abgebrochen.");

    // The cancelled attempt left no counters behind, so the same provider asks a second time.
    m_view.freeMinutesAnswer = platform::kIdOk;
    ConnectTo("id-6");
    EXPECT_EQ(m_view.freeMinutesShown, 2);
    EXPECT_TRUE(m_dlg->GetController()->IsConnected()) << BoxTexts();
    m_dlg->OnDisconnect();
}
} // namespace ui_core_test
