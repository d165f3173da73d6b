/*
 * Brings up the mailbox settings and the password prompt of the mail poll as real windows and
 * checks what they show and what they hand back. Each test fills a logic object, lets the matching
 * window come up for it, works the controls by their numeric ids and then reads the result from
 * the settings or from the dialog's members. The fixture gives each test a program folder and a
 * new settings object of its own.
 */
#include "mail/DlgMailCheck.h"
#include "mail/DlgMailPassword.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/wx/WxText.h"
#include "platform/wx/tests/support/LayoutCheck.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "settings/Settings.h"
#include "ui/wx/DlgMailCheckWnd.h"
#include "ui/wx/DlgMailPasswordWnd.h"
#include "ui/wx/tests/WindowDriver.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <memory>

using namespace ui_wx_test;

namespace
{
// Adds one failure per fault instead of stopping at the first, so a single run lists everything
// that is wrong with a window.
void ExpectTidy(wxWindow* window)
{
    for (const std::string& fault : platform::test::LayoutFaults(window))
        ADD_FAILURE() << fault;
}

class MailWindowsTest : public platform::test::WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The path is kept because the help check expects the opened page below this folder.
        m_folder = MakeProgramFolder({"Dalvano.strings", "help"});
        m_settings = std::make_unique<CSettings>();
    }
    void TearDown() override
    {
        // The string file is set for the whole process, so it is cleared here and the next test
        // does not start with this one's.
        platform::SetProgramStringFile({});
        WindowTest::TearDown();
    }

    std::string m_folder;
    std::unique_ptr<CSettings> m_settings;
};
} // namespace

TEST_F(MailWindowsTest, TheMailboxSettingsShowAndStoreThePoll)
{
    // Poll on with an empty mailbox name: 1018 starts ticked and 1137 is enabled but not ticked.
    // Ticking 1137 as well is what turns the stored "1" into "2" at the end.
    m_settings->SetPOP3("1");
    m_settings->SetPOP3Postfach("");
    m_settings->SetSSLLogin(1);
    CDlgMailCheck logic;
    logic.SetSettings(m_settings.get());
    CDlgMailCheckWnd window(nullptr, logic);
    EXPECT_EQ(platform::FromWx(window.GetTitle()), "Postfach-Abfrage");
    const struct
    {
        int id;
        // Expected text in single-byte characters. The literal with \xF6 is split there because
        // the hex escape would otherwise take the following f's as further digits.
        const char* text;
    } controls[] = {{1018, "Bei jeder Einwahl abfragen"},
                    {1137, "Mailvork Postfach \xF6"
                           "ffnen"},
                    {1026, "Passwort speichern"},
                    {1178, "SSL Login"},
                    {1, "OK"},
                    {2, "Abbrechen"},
                    {1000, "Hilfe"}};
    for (const auto& control : controls)
        EXPECT_EQ(TextOf(&window, control.id), control.text);
    EXPECT_TRUE(Get<wxCheckBox>(&window, 1018)->GetValue());
    EXPECT_TRUE(Get<wxCheckBox>(&window, 1137)->IsEnabled());
    EXPECT_FALSE(Get<wxCheckBox>(&window, 1137)->GetValue());
    EXPECT_TRUE(Get<wxCheckBox>(&window, 1178)->GetValue());
    EXPECT_EQ(TextOf(&window, 1009), "Benutzer");
    EXPECT_TRUE(Get<wxTextCtrl>(&window, 1010)->HasFlag(wxTE_PASSWORD));
    ExpectTidy(&window);
    EXPECT_FALSE(platform::test::SaveScreenshot(&window, "mailbox-settings").empty());

    // Has to exist before the Help click so that the page opened by it is noted.
    OpenedFiles opened;
    Click(&window, 1000);
    EXPECT_EQ(opened.Wait(), platform::NativePath(m_folder) + "/help/3800.html|");

    // Without the poll the box that depends on it is greyed. The second click switches the poll on
    // again, as 1137 could not be ticked otherwise.
    Click(&window, 1018);
    EXPECT_FALSE(Get<wxCheckBox>(&window, 1137)->IsEnabled());
    Click(&window, 1018);
    Click(&window, 1137);
    Type(&window, 1009, "m\xFCller");
    Type(&window, 1010, "Kennwort!3");
    Click(&window, 1026);
    // ShowModal returns only when the dialog ends, so the OK click is queued first and runs inside
    // the modal loop. The result 1 is the id of the OK button.
    window.CallAfter([&] { Click(&window, 1); });
    EXPECT_EQ(window.ShowModal(), 1);
    EXPECT_EQ(m_settings->GetPOP3(), "2");
    EXPECT_EQ(m_settings->GetPOP3Postfach(), "m\xFCller");
    EXPECT_EQ(m_settings->GetPOPSpeichern(), "1");
    EXPECT_EQ(m_settings->GetDefaultBit(), "Kennwort!3");
}

TEST_F(MailWindowsTest, ThePollsPromptAsksThePasswordInItsWindow)
{
    // No later line names the prompt, but it has to stay alive for both DoModal calls.
    CMailPasswordPrompt prompt(nullptr);
    std::string focus;
    CDlgMailPassword dialog;
    dialog.m_strUser = "voll";
    {
        // Set up before DoModal, which blocks until the window is answered. The block ends this
        // handler's life before the one that cancels is created.
        WhenShown<CDlgMailPasswordWnd> answer(
            [&](CDlgMailPasswordWnd& window)
            {
                EXPECT_EQ(platform::FromWx(window.GetTitle()), "Postfach-Abfrage");
                EXPECT_EQ(TextOf(&window, 1163), "Passwort speichern");
                EXPECT_TRUE(Get<wxTextCtrl>(&window, 1058)->HasFlag(wxTE_PASSWORD));
                ExpectTidy(&window);
                EXPECT_FALSE(platform::test::SaveScreenshot(&window, "mail-password").empty());
                // Noted before anything is typed or clicked, as that may move the focus. With no
                // focused window the text stays empty and the comparison with "1058" fails.
                if (wxWindow* focused = wxWindow::FindFocus())
                    focus = std::to_string(focused->GetId());
                EXPECT_EQ(TextOf(&window, 1057), "voll");
                Type(&window, 1058, "Kennwort!3");
                Click(&window, 1163);
                Click(&window, 1);
            });
        EXPECT_EQ(dialog.DoModal(), platform::PromptAnswer::Ok);
        EXPECT_EQ(answer.count, 1);
    }
    EXPECT_EQ(dialog.m_strUser, "voll");
    EXPECT_EQ(dialog.m_strPassword, "Kennwort!3");
    EXPECT_TRUE(dialog.m_bSavePassword);
    EXPECT_EQ(focus, "1058") << "the password is what is asked for";

    // Closing the window without a button has to count as Cancel.
    WhenShown<CDlgMailPasswordWnd> cancel([](CDlgMailPasswordWnd& window) { window.Close(); });
    EXPECT_EQ(dialog.DoModal(), platform::PromptAnswer::Cancel);
}
