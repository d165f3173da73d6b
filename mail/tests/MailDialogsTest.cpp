/*
 * Works the mail settings dialog and the password prompt without a window. A fake view keeps
 * texts, ticks and enabled states by control id, and the dialogs read and write their controls
 * through it. A test sets the settings, opens the dialog, which fills the view from them, changes
 * the view as a user would and calls a handler; then it compares the view, the dialog's fields and
 * the settings. Opening overwrites the controls, so a test's changes have to come after it.
 */
#include "mail/DlgMailCheck.h"
#include "mail/DlgMailPassword.h"

#include "mail/tests/MailTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using platform::PromptAnswer;

namespace
{
// The dialog's controls as plain values.
class FakeView : public CMailDialogView
{
  public:
    std::map<int, std::string> texts;
    std::map<int, bool> checks;
    // Holds only the controls the dialog itself has switched on or off. The tests read it with
    // at(), which throws for a control never touched, so a forgotten call cannot pass for
    // "disabled".
    std::map<int, bool> enabled;
    PromptAnswer ended = PromptAnswer::None;
    std::string help;

    std::string GetItemText(int id) const override
    {
        // find() instead of the index operator: a control never written reads as empty, and the
        // look adds no entry to the map.
        auto found = texts.find(id);
        return found == texts.end() ? std::string() : found->second;
    }
    void SetItemText(int id, const std::string& text) override { texts[id] = text; }
    bool IsChecked(int id) const override
    {
        auto found = checks.find(id);
        return found != checks.end() && found->second;
    }
    void SetCheck(int id, bool checked) override { checks[id] = checked; }
    void EnableItem(int id, bool on) override { enabled[id] = on; }
    void EndDialog(PromptAnswer result) override { ended = result; }
    void ShowHelpText(const std::string& text) override { help = text; }
};

class MailDialogsTest : public mailtest::MailFixture
{
  protected:
    // The settings must be set first, as OnInitDialog fills the view from them. It may be called
    // again after a change to the settings and then loads the same view anew.
    void Open()
    {
        m_dialog.SetSettings(&m_settings);
        m_dialog.OnInitDialog(m_view);
    }
    CDlgMailCheck m_dialog;
    FakeView m_view;
};
} // namespace

TEST_F(MailDialogsTest, TheSettingsDialogShowsTheStoredValues)
{
    struct Case
    {
        const char* mode;
        bool each;
        bool open;
        bool openEnabled;
    };
    // One stored text holds both ticks: "0" is off, "1" polls, and "2" polls and opens the
    // mailbox. "3" shows the same as "2", and a text that is no number shows as off.
    const Case cases[] = {
        {"0", false, false, false}, {"1", true, false, true},   {"2", true, true, true},
        {"3", true, true, true},    {"x", false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        m_settings.SetPOP3(c.mode);
        FakeView view;
        CDlgMailCheck dialog;
        dialog.SetSettings(&m_settings);
        dialog.OnInitDialog(view);
        EXPECT_EQ(view.IsChecked(CDlgMailCheck::kCheckEachDialIn), c.each);
        EXPECT_EQ(view.IsChecked(CDlgMailCheck::kOpenMailbox), c.open);
        EXPECT_EQ(view.enabled.at(CDlgMailCheck::kOpenMailbox), c.openEnabled);
    }
    // The loop used views of its own, so the shared one is still empty here.
    EXPECT_TRUE(m_view.texts.empty());
    m_settings.SetSSLLogin(0);
    Open();
    EXPECT_EQ(m_view.GetItemText(CDlgMailCheck::kUserEdit), "max");
    EXPECT_EQ(m_view.GetItemText(CDlgMailCheck::kPasswordEdit), "geheim");
    EXPECT_TRUE(m_view.IsChecked(CDlgMailCheck::kSavePassword));
    EXPECT_FALSE(m_view.IsChecked(CDlgMailCheck::kSslLogin));

    // An empty stored name is shown as "Benutzer", and a value other than 0 or 1, here 7, ticks
    // the TLS box.
    m_settings.SetPOP3Postfach("");
    m_settings.SetSSLLogin(7);
    Open();
    EXPECT_EQ(m_view.GetItemText(CDlgMailCheck::kUserEdit), "Benutzer");
    EXPECT_TRUE(m_view.IsChecked(CDlgMailCheck::kSslLogin));
}

TEST_F(MailDialogsTest, TheMailboxOfferIsOnlyOpenWhileThePollIsOn)
{
    m_settings.SetPOP3("1");
    Open();
    m_view.SetCheck(CDlgMailCheck::kCheckEachDialIn, false);
    // SetCheck on the fake view only notes the tick. The test calls the handler itself, as a
    // window would on a click.
    m_dialog.OnCheckEachDialIn(m_view);
    EXPECT_FALSE(m_view.enabled.at(CDlgMailCheck::kOpenMailbox));
    EXPECT_FALSE(m_dialog.m_bCheckEachDialIn);
    m_view.SetCheck(CDlgMailCheck::kCheckEachDialIn, true);
    m_dialog.OnCheckEachDialIn(m_view);
    EXPECT_TRUE(m_view.enabled.at(CDlgMailCheck::kOpenMailbox));
    m_view.SetCheck(CDlgMailCheck::kOpenMailbox, true);
    m_dialog.OnOpenMailbox(m_view);
    EXPECT_TRUE(m_dialog.m_bOpenMailbox);
}

TEST_F(MailDialogsTest, OkStoresTheControls)
{
    struct Case
    {
        bool each;
        bool open;
        bool save;
        bool ssl;
        const char* user;
        const char* mode;
    };
    // In the first case the mailbox box is ticked while the poll is off, and "0" is stored:
    // without the poll that tick is dropped.
    const Case cases[] = {
        {false, true, true, true, "anna", "0"},
        {true, false, false, false, "", "1"},
        {true, true, true, false, "berta", "2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        Open();
        m_view.SetCheck(CDlgMailCheck::kCheckEachDialIn, c.each);
        m_view.SetCheck(CDlgMailCheck::kOpenMailbox, c.open);
        m_view.SetCheck(CDlgMailCheck::kSavePassword, c.save);
        m_view.SetCheck(CDlgMailCheck::kSslLogin, c.ssl);
        m_view.SetItemText(CDlgMailCheck::kUserEdit, c.user);
        m_view.SetItemText(CDlgMailCheck::kPasswordEdit, "neu");
        // Clears the answer of the round before, so that the Ok checked below comes from this call
        // of OnOK.
        m_view.ended = PromptAnswer::None;
        m_dialog.OnOK(m_view);
        EXPECT_EQ(m_view.ended, PromptAnswer::Ok);
        EXPECT_EQ(m_settings.GetPOP3(), c.mode);
        EXPECT_EQ(m_settings.GetPOP3Postfach(), *c.user ? c.user : "Benutzer");
        EXPECT_EQ(m_settings.GetPOPSpeichern(), c.save ? "1" : "0");
        // Not saving also erases what was stored: the first case leaves "neu" in the settings, and
        // the second must empty it again.
        EXPECT_EQ(m_settings.GetDefaultBit(), c.save ? "neu" : "");
        EXPECT_EQ(m_settings.GetSSLLogin(), c.ssl ? 1 : 0);
    }
}

TEST_F(MailDialogsTest, CancelStoresNothing)
{
    Open();
    m_view.SetItemText(CDlgMailCheck::kUserEdit, "anders");
    m_dialog.OnCancel(m_view);
    EXPECT_EQ(m_view.ended, PromptAnswer::Cancel);
    EXPECT_EQ(m_settings.GetPOP3Postfach(), "max");
}

TEST_F(MailDialogsTest, HelpOpensTheTopicOrShowsTheText)
{
    // the installation folder with the help pages
    const std::string install = m_root.File("install");
    ASSERT_TRUE(platform::MakeDirectories(install + "/help"));
    ASSERT_TRUE(platform::AtomicReplace(install + "/help/3800.html", "<html></html>", 0644));
    SetMachine("PATH", install);
    mailtest::Opener opener(m_root.File("opener"));
    Open();
    m_dialog.OnHelp(m_view);
    EXPECT_EQ(opener.Arguments(), std::vector<std::string>{install + "/help/3800.html"});
    EXPECT_TRUE(m_view.help.empty());

    // This dialog is given no settings, and it shows its built-in text instead of opening the
    // page.
    CDlgMailCheck without;
    without.OnHelp(m_view);
    // With 0 as its start position rfind can match only at the very beginning, so the result 0
    // means that the text starts with these words.
    EXPECT_EQ(
        m_view.help.rfind("\\bPostfach-Abfrage bei Mailvork:\\b\n\nSind Sie Mailvork Anwender", 0),
        0u)
        << m_view.help;
    EXPECT_NE(m_view.help.find("\\bPasswort speichern:\\b"), std::string::npos);
    // The escape is a single byte, the u umlaut in Latin-1, so the text is not compared as UTF-8.
    // The h after it is no hex digit and ends the escape.
    EXPECT_NE(m_view.help.find("Eine ausf\xFChrliche Hilfe zum Programm erhalten Sie unter: "
                               "https://www.korvx.example/hilfe/"),
              std::string::npos)
        << m_view.help;
}

TEST_F(MailDialogsTest, ThePasswordPromptExchangesItsControls)
{
    CDlgMailPassword prompt;
    // With nothing to show the prompt, DoModal answers Cancel, which a caller can treat like a
    // user who declined.
    EXPECT_EQ(prompt.DoModal(), PromptAnswer::Cancel) << "no window layer";
    prompt.m_strUser = "max";
    prompt.OnInitDialog(m_view);
    EXPECT_EQ(m_view.GetItemText(CDlgMailPassword::kUserEdit), "max");
    EXPECT_EQ(m_view.GetItemText(CDlgMailPassword::kPasswordEdit), "");
    EXPECT_FALSE(m_view.IsChecked(CDlgMailPassword::kSavePassword));
    m_view.SetItemText(CDlgMailPassword::kUserEdit, "moritz");
    m_view.SetItemText(CDlgMailPassword::kPasswordEdit, "streng");
    m_view.SetCheck(CDlgMailPassword::kSavePassword, true);
    // OnOK carries the controls over into the public fields, where the caller finds the answer
    // after the prompt has closed.
    prompt.OnOK(m_view);
    EXPECT_EQ(m_view.ended, PromptAnswer::Ok);
    EXPECT_EQ(prompt.m_strUser, "moritz");
    EXPECT_EQ(prompt.m_strPassword, "streng");
    EXPECT_TRUE(prompt.m_bSavePassword);
}
