// The controller's paths that open the login dialogs, through the main
// dialog, the dialogs' logic and the simulated line.
#include "ui/core/tests/MainDialogTestSupport.h"

#include "connection/ActiveProvider.h"
#include "platform/base/StringTable.h"
#include "platform/ras/testsupport/DialTestSupport.h"
#include "tariffs/TarifProvider.h"
#include "ui/core/DlgNewRasEntry.h"
#include "ui/core/DlgUserData.h"

#include <gtest/gtest.h>

namespace ui_core_test
{
namespace
{
using platform::HeadlessDialogView;
using platform::PromptAnswer;
using N = CDlgNewRasEntry;
using U = CDlgUserData;
using main_ids::kStatusLine;

// The helpers below reach through m_dlg, so a test has to call Start() before it uses them.
class MainDialogLoginTest : public MainDialogTest
{
  protected:
    CActiveProvider& Controller() { return *m_dlg->GetController(); }
    // Gives the text "null" when Lookup finds no assignment, which keeps a missing one apart from
    // an assignment whose entry name is empty. The date that Lookup also fills in is dropped.
    std::string Assigned(const std::string& id)
    {
        std::string entry;
        double date = 0.0;
        return Controller().GetAssignmentStore().Lookup(id, entry, date) ? entry : "null";
    }
    // Dereferences what FindProvider returns, so the id must be one that the tariff model holds.
    CTarifProvider& Provider(const std::string& id)
    {
        return *m_dlg->GetTarifModel().FindProvider(id);
    }
    // The new-entry dialog as the user fills it in.
    static FakeView::Play FillNewEntry(std::string user, std::string password)
    {
        // User and password are captured by value: the play runs later, inside ConnectTo, when the
        // parameters of this function no longer exist.
        return [user, password](HeadlessDialogView& view)
        {
            view.Type(N::kUserName, user);
            view.Type(N::kPassword, password);
            // Without this click the entry is created without its password and the next dial asks
            // for it, as AnIncompleteLoginIsAskedForBeforeTheDial shows.
            view.Click(N::kSavePassword);
            view.Click(platform::kIdOk);
        };
    }
};
} // namespace

TEST_F(MainDialogLoginTest, ARegistrationIsDialledThroughTheNewEntry)
{
    Start();
    // The answer and the play have to be in place before ConnectTo, because the question and the
    // dialog come up while that call runs.
    m_prompter.Script({PromptAnswer::Yes});
    m_view.playNewRasEntry = FillNewEntry("anna", "geheim");
    ConnectTo("id-4");
    EXPECT_EQ(m_view.newRasEntryShown, 1);
    EXPECT_EQ(Assigned("id-4"), "Anmeldenetz");
    EXPECT_TRUE(Provider("id-4").IsRegistered());
    ASSERT_TRUE(Controller().IsConnected()) << BoxTexts();
    const auto dials = dialtest::JournalNumbers("dial");
    ASSERT_FALSE(dials.empty());
    // The number dialled is that of provider id-4, although the dial goes through the entry the
    // dialog has just created.
    EXPECT_EQ(dials.back(), "019301004");
    EXPECT_EQ(m_dlg->GetStatusMessage(), "Verbindung zu Anmeldenetz hergestellt.");
    ASSERT_EQ(m_prompter.Questions().size(), 1u);
    EXPECT_EQ(m_prompter.Questions()[0].request.text, platform::ProgramString(5508));
    m_dlg->OnDisconnect();
}

TEST_F(MainDialogLoginTest, ARegistrationDeclinedOrCancelledIsNoConnection)
{
    Start();
    struct Case
    {
        const char* what;
        PromptAnswer question;
        int newEntryShown;
    };
    // The second case sets no play for the dialog: it is shown once, nobody fills it in, and it
    // counts as cancelled.
    const Case cases[] = {{"question declined", PromptAnswer::No, 0},
                          {"new entry cancelled", PromptAnswer::Yes, 1}};
    for (const Case& c : cases)
    {
        // One view serves both cases and its counter adds up, so it is put back to zero to compare
        // each case by itself.
        m_view.newRasEntryShown = 0;
        m_prompter.Script({c.question});
        ConnectTo("id-4");
        EXPECT_EQ(m_view.newRasEntryShown, c.newEntryShown) << c.what;
        EXPECT_FALSE(Controller().IsConnected()) << c.what;
        EXPECT_EQ(Assigned("id-4"), "null") << c.what;
        EXPECT_EQ(m_view.texts[kStatusLine], "Verbindung zu Anmeldenetz wurde abgebrochen.")
            << c.what;
    }
    // Looked at once after the loop: neither way out may have reached the line.
    EXPECT_TRUE(dialtest::JournalNumbers("dial").empty());
}

TEST_F(MainDialogLoginTest, AnIncompleteLoginIsAskedForBeforeTheDial)
{
    Start();
    m_prompter.Script({PromptAnswer::Yes});
    m_view.playNewRasEntry = [](HeadlessDialogView& view)
    {
        view.Type(N::kUserName, "anna");
        view.Type(N::kPassword, "geheim");
        view.Click(platform::kIdOk); // the password not saved
    };
    // The first connection still succeeds, since the password just typed serves this one dial.
    ConnectTo("id-4");
    ASSERT_TRUE(Controller().IsConnected()) << BoxTexts();
    m_dlg->OnDisconnect();

    // the next dial asks for it; cancelled, nothing is dialled
    const size_t dials = dialtest::JournalNumbers("dial").size();
    ConnectTo("id-4");
    EXPECT_EQ(m_view.userDataShown, 1);
    EXPECT_FALSE(Controller().IsConnected());
    EXPECT_EQ(dialtest::JournalNumbers("dial").size(), dials);

    std::string seenUser;
    // seenUser is captured by reference to carry the prefilled name out of the dialog; it is
    // compared after ConnectTo has returned.
    m_view.playUserData = [&seenUser](HeadlessDialogView& view)
    {
        seenUser = view.GetItemText(U::kUserName);
        // No password is stored for the entry yet, so there is nothing to delete.
        // ChangingTheLoginStoresItInTheEntry finds the same button enabled after a saved login.
        EXPECT_FALSE(view.IsItemEnabled(U::kDelete));
        view.Type(U::kPassword, "geheim");
        view.Click(U::kSavePassword);
        view.Click(platform::kIdOk);
    };
    ConnectTo("id-4");
    EXPECT_EQ(seenUser, "anna");
    ASSERT_TRUE(Controller().IsConnected()) << BoxTexts();
    EXPECT_EQ(dialtest::JournalNumbers("dial").size(), dials + 1);
    m_dlg->OnDisconnect();

    // saved now: no dialog
    ConnectTo("id-4");
    // The count is that of the whole test: one dialog cancelled, one filled in, and none for this
    // third dial.
    EXPECT_EQ(m_view.userDataShown, 2);
    EXPECT_TRUE(Controller().IsConnected());
    m_dlg->OnDisconnect();
}

TEST_F(MainDialogLoginTest, ChangingTheLoginStoresItInTheEntry)
{
    Start();
    m_prompter.Script({PromptAnswer::Yes});
    m_view.playNewRasEntry = FillNewEntry("anna", "geheim");
    ConnectTo("id-4");
    m_dlg->OnDisconnect();

    m_view.playUserData = [](HeadlessDialogView& view)
    {
        EXPECT_TRUE(view.IsItemEnabled(U::kDelete));
        EXPECT_TRUE(view.IsItemShown(U::kActivation));
        EXPECT_EQ(view.GetCaption(), "Anmeldungsdaten 'Anmeldenetz'");
        // Only the name is typed. The old password staying in the entry is part of what is checked
        // below.
        view.Type(U::kUserName, "bert");
        view.Click(platform::kIdOk);
    };
    // Makes id-4 the controller's provider, so that OnChangeLogin and GetEntryLoginData both work
    // on the entry created above.
    Controller().SetProvider(&Provider("id-4"));
    m_dlg->OnChangeLogin();
    EXPECT_EQ(m_view.userDataShown, 1);
    std::string user, password;
    bool saved = false;
    // Reads the login back through the controller rather than from the dialog: the name has
    // changed, the password and its saved flag have not.
    Controller().GetEntryLoginData(user, password, saved);
    EXPECT_EQ(user, "bert");
    EXPECT_EQ(password, "geheim");
    EXPECT_TRUE(saved);
}
} // namespace ui_core_test
