// The whole program's windows: a provider that needs a registration is
// dialled through the new entry the user makes for it, over the simulated line.
#include "connection/ActiveProvider.h"
#include "platform/base/StringTable.h"
#include "platform/ras/testsupport/DialTestSupport.h"
#include "platform/wx/WxText.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "tariffs/TarifProvider.h"
#include "ui/core/DlgNewRasEntry.h"
#include "ui/wx/DlgNewRasEntryWnd.h"
#include "ui/wx/tests/MainWindowFixture.h"
#include "ui/wx/tests/WindowDriver.h"

#include <string>

namespace
{
using namespace main_ids;
using platform::PromptAnswer;
using ui_wx_test::MainWindowTest;
using ui_wx_test::WhenShown;
using N = CDlgNewRasEntry;

TEST_F(MainWindowTest, AProviderThatNeedsARegistrationIsDialledThroughItsNewEntry)
{
    Open();
    CActiveProvider* controller = m_dlg->GetController();
    // The id is from the shipped tariff data, which the fixture copies into the install folder.
    CTarifProvider* provider = m_dlg->GetTarifModel().FindProvider("id-10009"); // "Grundnetz"
    ASSERT_NE(provider, nullptr);
    ASSERT_TRUE(provider->IsRegistrationRequired());
    // Sets the provider on the controller directly instead of selecting its row in the ranking.
    controller->SetProvider(provider);

    int shown = 0;
    // Has to be in place before the connect click, because the form comes up while that click is
    // still running. The entry name is expected to be filled in already with the provider's name,
    // so only user and password are typed.
    WhenShown<CDlgNewRasEntryWnd> fill(
        [&](CDlgNewRasEntryWnd& window)
        {
            ++shown;
            EXPECT_EQ(ui_wx_test::TextOf(&window, N::kEntryName), "Grundnetz");
            ui_wx_test::Type(&window, N::kUserName, "anna");
            ui_wx_test::Type(&window, N::kPassword, "geheim");
            ui_wx_test::Click(&window, N::kSavePassword);
            EXPECT_FALSE(platform::test::SaveScreenshot(&window, "main-window-new-entry").empty());
            ui_wx_test::Click(&window, 1);
        });
    // Answers the one question that comes during the connect; without a scripted answer the form
    // would have nothing to follow.
    m_prompter.Script({PromptAnswer::Yes});
    Click(kConnect);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(m_prompter.Questions().size(), 1u);
    // Finding the text at position 0 makes this a test of the beginning only, so what follows the
    // program string is free.
    EXPECT_EQ(m_prompter.Questions()[0].request.text.rfind(platform::ProgramString(5508), 0), 0u);
    ASSERT_TRUE(controller->IsConnected()) << m_view->GetItemText(kStatusLine);
    EXPECT_EQ(controller->GetEntryName(), "Grundnetz");
    // The last number dialled on the simulated line. The ASSERT above makes sure that there was a
    // connection first.
    EXPECT_EQ(dialtest::JournalNumbers("dial").back(), "019301009");
    EXPECT_TRUE(provider->IsRegistered());
    std::string entry;
    double date = 0.0;
    // The link from provider id to entry name has to be stored too, not just held by the running
    // controller.
    ASSERT_TRUE(controller->GetAssignmentStore().Lookup("id-10009", entry, date));
    EXPECT_EQ(entry, "Grundnetz");
    // Wrapped in a string so that the text is compared and not an address.
    EXPECT_EQ(std::string(dialtest::ReadEntry("Grundnetz").localNumber), "019301009");
    Click(kDisconnect);
    EXPECT_FALSE(controller->IsConnected());
}
} // namespace
