/*
 * Drives the dialog for a new dial-up entry and the login dialog through a headless view: a test
 * types, clicks and sets dates by control id, then reads the outcome from the view, the dialog
 * object and the stores behind the controller. The fixtures call Start in SetUp and hand the
 * dialog its data before OnInitDialog shows it. Whether the view has ended tells an accepted OK
 * from a refused one. Message boxes collect in Boxes over a whole test, so their indices follow
 * the order of the clicks that raised them.
 */
#include "ui/core/tests/RasDialogTestSupport.h"

#include "platform/base/StringTable.h"
#include "platform/loop/HeadlessDialogView.h"
#include "tariffs/TarifProtocol.h"
#include "tariffs/TarifProvider.h"
#include "ui/core/DlgNewRasEntry.h"
#include "ui/core/DlgUserData.h"

#include <gtest/gtest.h>

using namespace ras_dialog_test;
using platform::HeadlessDialogView;
using platform::PromptAnswer;
using N = CDlgNewRasEntry;
using U = CDlgUserData;

namespace
{
using Strings = std::vector<std::string>;

// The fixture is its own help window, so help text the dialog sends lands in helpTexts, where a
// test can read it.
class NewRasEntryTest : public RasDialogTest, public CHelpTextWindow
{
  protected:
    void SetUp() override { Start(DialogProviders()); }
    // The login is built from the id, so "id-4" gives "user-id-4" and "pw-id-4", while the entry
    // name is the provider's own. All setters run before OnInitDialog, which fills the controls
    // from them.
    void Open(const std::string& id, bool fixed)
    {
        m_dialog.SetProvider(&Provider(id));
        m_dialog.SetActiveProvider(m_controller.get());
        m_dialog.SetRasConnection(&m_controller->GetSession());
        m_dialog.SetFixedProvider(fixed);
        m_dialog.SetEntryName(Provider(id).GetName());
        m_dialog.SetUserName("user-" + id);
        m_dialog.SetPassword("pw-" + id);
        m_dialog.SetHelpWindow(this);
        m_dialog.OnInitDialog(&m_view);
    }
    void ShowHelpText(const std::string& text) override { helpTexts.push_back(text); }

    CDlgNewRasEntry m_dialog;
    // Declared after m_dialog, whose address it takes: members are built in order of declaration
    // and destroyed in reverse, so the dialog exists before the view and outlives it.
    HeadlessDialogView m_view{&m_dialog};
    Strings helpTexts;
};
} // namespace

TEST_F(NewRasEntryTest, OpensWithTodayAndTheLoginToEnter)
{
    Open("id-4", false);
    EXPECT_EQ(m_view.GetItemText(N::kEntryName), "Anmeldenetz");
    EXPECT_EQ(m_view.GetItemText(N::kUserName), "user-id-4");
    EXPECT_EQ(m_view.GetDateTime(N::kActivation), 46023.0);
    EXPECT_EQ(m_view.GetFocus(), N::kUserName);
    EXPECT_FALSE(m_view.IsChecked(N::kSavePassword));
    for (int id : {N::kUserName, N::kPassword, N::kSavePassword, N::kActivation})
        EXPECT_TRUE(m_view.IsItemEnabled(id)) << id;

    // Blanks around the typed texts are dropped on OK, and that goes for the password too: "
    // geheim " comes back as "geheim".
    m_view.Type(N::kEntryName, "  Mein Netz ");
    m_view.Type(N::kUserName, " anna ");
    m_view.Type(N::kPassword, " geheim ");
    m_view.Click(N::kSavePassword);
    // Three days before the preset 46023, so an earlier day is accepted as it stands.
    m_view.SetDateTime(N::kActivation, 46020.0);
    m_view.Click(platform::kIdOk);
    ASSERT_TRUE(m_view.IsEnded());
    EXPECT_EQ(m_view.GetEndCode(), platform::kIdOk);
    EXPECT_EQ(m_dialog.GetEntryName(), "Mein Netz");
    EXPECT_EQ(m_dialog.GetUserName(), "anna");
    EXPECT_EQ(m_dialog.GetPassword(), "geheim");
    EXPECT_TRUE(m_dialog.GetSavePassword());
    EXPECT_EQ(m_dialog.GetActivationDate(), 46020.0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(NewRasEntryTest, NamesAndUserNamesTheDialogRefuses)
{
    // The entry has to exist before the clicks, or the two "Vergeben" cases would meet no clash.
    MakeEntry("Vergeben", "0301234");
    struct Case
    {
        std::string name;
        std::string user;
        std::string message;
        // The control that must hold the focus after the refusal.
        int focus;
    };
    // The name is trimmed before it is judged: "   " counts as empty and " Vergeben " clashes with
    // "Vergeben". The 115 characters are one more than the 114 allowed. The literal is split after
    // \xF6 because a hex escape takes every hex digit that follows, and the c of "chstens" is one.
    const Case cases[] = {
        {"   ", "anna", "Der Verbindungsname darf nicht leer sein !", N::kEntryName},
        {"Neu", "  ", "Der Benutzername darf nicht leer sein !", N::kUserName},
        {"Vergeben", "anna",
         "Eine DF\xDC-Verbindung unter diesem Namen existiert bereits.\n"
         "Bitte w\xE4hlen Sie einen anderen Verbindungsnamen !",
         N::kEntryName},
        {" Vergeben ", "anna",
         "Eine DF\xDC-Verbindung unter diesem Namen existiert bereits.\n"
         "Bitte w\xE4hlen Sie einen anderen Verbindungsnamen !",
         N::kEntryName},
        {"Netz|2", "anna",
         "Der Verbindungsname darf h\xF6"
         "chstens 114 Zeichen lang sein und keines der Zeichen ; = | enthalten !",
         N::kEntryName},
        {std::string(115, 'x'), "anna",
         "Der Verbindungsname darf h\xF6"
         "chstens 114 Zeichen lang sein und keines der Zeichen ; = | enthalten !",
         N::kEntryName},
    };
    // One dialog serves all cases, since a refusal leaves it open. Each click adds one box, so
    // case i finds its own at index i; the size is asserted first to keep that index valid.
    Open("id-4", false);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        m_view.Type(N::kEntryName, c.name);
        m_view.Type(N::kUserName, c.user);
        // Takes the focus away first; the last four cases all expect kEntryName, and a focus left
        // by the case before would otherwise pass for a new one.
        m_view.SetFocus(0);
        m_view.Click(platform::kIdOk);
        EXPECT_FALSE(m_view.IsEnded()) << c.name;
        ASSERT_EQ(Boxes().size(), i + 1) << c.name;
        EXPECT_EQ(Boxes()[i].request.text, c.message) << c.name;
        EXPECT_EQ(Boxes()[i].request.caption, "Dalvano 3.0");
        EXPECT_EQ(Boxes()[i].request.icon, platform::PromptIcon::Warning);
        EXPECT_EQ(m_view.GetFocus(), c.focus) << c.name;
    }
}

TEST_F(NewRasEntryTest, AFixedProviderKeepsItsPublishedLogin)
{
    Open("id-1", true);
    for (int id : {N::kUserName, N::kPassword, N::kSavePassword, N::kActivation})
        EXPECT_FALSE(m_view.IsItemEnabled(id)) << id;
    EXPECT_TRUE(m_view.IsItemEnabled(N::kEntryName));
    // Open never sets this choice, and without a fixed provider the box starts unchecked, so the
    // tick comes from the fixed provider.
    EXPECT_TRUE(m_view.IsChecked(N::kSavePassword));
    m_view.Click(platform::kIdOk);
    ASSERT_TRUE(m_view.IsEnded());
    EXPECT_EQ(m_dialog.GetUserName(), "user-id-1");
    EXPECT_EQ(m_dialog.GetPassword(), "pw-id-1");
    EXPECT_TRUE(m_dialog.GetSavePassword());
}

TEST_F(NewRasEntryTest, CancelledFreeMinutesKeepTheDialogOpen)
{
    Open("id-6", false);
    // Stands for the user cancelling the free-minutes dialog that OK brings up for this provider.
    m_dialogs.freeMinutesOk = false;
    m_view.Click(platform::kIdOk);
    EXPECT_FALSE(m_view.IsEnded());
    EXPECT_TRUE(Boxes().empty());
    m_dialogs.freeMinutesOk = true;
    m_view.Click(platform::kIdOk);
    EXPECT_TRUE(m_view.IsEnded());
    // One call for each click: after the cancel, the second OK asks again.
    EXPECT_EQ(m_dialogs.calls, (Strings{"FreeMinutes id-6", "FreeMinutes id-6"}));
}

TEST_F(NewRasEntryTest, HelpWithoutAControllerIsTheBuiltInText)
{
    m_dialog.SetActiveProvider(nullptr);
    m_dialog.SetHelpWindow(this);
    m_dialog.OnInitDialog(&m_view);
    m_view.Click(N::kHelp);
    ASSERT_EQ(helpTexts.size(), 1u);
    // rfind from position 0 can match only at the very start, so this checks a prefix and lets
    // more text follow.
    EXPECT_EQ(helpTexts[0].rfind(platform::ProgramString(5551) + platform::ProgramString(5140), 0),
              0u);
}

// ---- the login dialog ----

namespace
{
class UserDataTest : public RasDialogTest
{
  protected:
    // Builds a finished registration: the entry, its assignment to id-4 since day 46000, the
    // registered flag, and id-4 as the controller's provider. If the assertion fails, the test
    // body does not run.
    void SetUp() override
    {
        Start(DialogProviders());
        MakeEntry("Anmeldung", "019301004", "anna", "geheim");
        ASSERT_TRUE(m_controller->GetAssignmentStore().Add("id-4", "Anmeldung", 46000.0));
        Provider("id-4").SetRegistered(true);
        m_controller->SetProvider(&Provider("id-4"));
    }
    void Open(CDlgUserData& dialog, HeadlessDialogView& view)
    {
        dialog.SetProviderName("Anmeldenetz");
        dialog.SetUserName("anna");
        dialog.SetPassword("geheim");
        dialog.SetSavePassword(true);
        dialog.OnInitDialog(&view);
    }
};
} // namespace

TEST_F(UserDataTest, ShowsTheLoginAndRefusesABlankUserName)
{
    // The first flag enables the delete button, the second shows the activation day; both are off
    // here.
    CDlgUserData dialog(m_controller.get(), false, false);
    HeadlessDialogView view(&dialog);
    Open(dialog, view);
    EXPECT_EQ(view.GetCaption(), "Anmeldungsdaten 'Anmeldenetz'");
    EXPECT_EQ(view.GetItemText(U::kUserName), "anna");
    EXPECT_EQ(view.GetItemText(U::kPassword), "geheim");
    EXPECT_TRUE(view.IsChecked(U::kSavePassword));
    EXPECT_FALSE(view.IsItemShown(U::kActivation));
    EXPECT_FALSE(view.IsItemShown(U::kActivationLabel));
    EXPECT_FALSE(view.IsItemEnabled(U::kDelete));

    view.Type(U::kUserName, "   ");
    view.Click(platform::kIdOk);
    EXPECT_FALSE(view.IsEnded());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].request.text, "Der Benutzername darf nicht leer sein !");
    EXPECT_EQ(Boxes()[0].request.caption, "Dalvano 3.0");
    EXPECT_EQ(view.GetFocus(), U::kUserName);

    view.Type(U::kUserName, " bert ");
    view.Type(U::kPassword, " neu ");
    // Open ticked the box, so this click clears it.
    view.Click(U::kSavePassword);
    view.Click(platform::kIdOk);
    ASSERT_TRUE(view.IsEnded());
    EXPECT_EQ(dialog.GetUserName(), "bert");
    EXPECT_EQ(dialog.GetPassword(), "neu");
    EXPECT_FALSE(dialog.GetSavePassword());
}

TEST_F(UserDataTest, ANewActivationDayIsSetInPlaceAndKeepsTheCounters)
{
    // Stored under the provider's id before any dialog opens, to be found again after the day has
    // changed.
    CTarifProtocol counters;
    counters.SetCalls(7);
    counters.SetOnlineMinutes(90);
    m_model.GetProtocolStore().Add("id-4", counters);

    {
        // unchanged: the store is not touched
        CDlgUserData dialog(m_controller.get(), false, true);
        HeadlessDialogView view(&dialog);
        Open(dialog, view);
        EXPECT_TRUE(view.IsItemShown(U::kActivation));
        EXPECT_EQ(view.GetDateTime(U::kActivation), 46000.0);
        const std::string before = tarif_test::ReadFile(m_folder + "/Pelko.dat");
        view.Click(platform::kIdOk);
        EXPECT_TRUE(view.IsEnded());
        EXPECT_EQ(tarif_test::ReadFile(m_folder + "/Pelko.dat"), before);
    }
    CDlgUserData dialog(m_controller.get(), false, true);
    HeadlessDialogView view(&dialog);
    Open(dialog, view);
    view.SetDateTime(U::kActivation, 46010.0);
    view.Click(platform::kIdOk);
    ASSERT_TRUE(view.IsEnded());
    // The new day reaches both the assignment and the provider, while the entry assigned stays the
    // same.
    EXPECT_EQ(Assigned("id-4"), "Anmeldung");
    EXPECT_EQ(AssignedDate("id-4"), 46010.0);
    EXPECT_EQ(Provider("id-4").GetRegistrationDate(), 46010.0);
    CTarifProtocol* kept = nullptr;
    ASSERT_TRUE(m_model.GetProtocolStore().Lookup("id-4", kept));
    EXPECT_EQ(kept->GetCalls(), 7);
    EXPECT_EQ(kept->GetOnlineMinutes(), 90);
}

TEST_F(UserDataTest, DeletingEndsAsCancelledWithTheEntryGone)
{
    CDlgUserData dialog(m_controller.get(), true, false);
    HeadlessDialogView view(&dialog);
    Open(dialog, view);
    EXPECT_TRUE(view.IsItemEnabled(U::kDelete));
    // The answer is queued before the click because the question is asked while the click is being
    // handled.
    m_prompter.Script({PromptAnswer::No});
    view.Click(U::kDelete);
    EXPECT_FALSE(view.IsEnded());
    EXPECT_TRUE(EntryExists("Anmeldung"));

    m_prompter.Script({PromptAnswer::Yes});
    view.Click(U::kDelete);
    ASSERT_TRUE(view.IsEnded());
    // A completed deletion ends with the cancel code, so a caller can't tell it from Cancel by the
    // code alone.
    EXPECT_EQ(view.GetEndCode(), platform::kIdCancel);
    EXPECT_FALSE(EntryExists("Anmeldung"));
    // Assigned reports a missing assignment as the text "null".
    EXPECT_EQ(Assigned("id-4"), "null");
    EXPECT_FALSE(Provider("id-4").IsRegistered());
    // The No and the Yes each answered a question of their own.
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].request.text, platform::ProgramString(5121));
    EXPECT_EQ(Boxes()[1].request.caption, "Korvex Dalvano 3.0");
    EXPECT_EQ(Boxes()[1].request.icon, platform::PromptIcon::Question);
}
