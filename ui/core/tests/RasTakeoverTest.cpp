/*
 * Checks how existing phonebook entries become the entries of providers, and how they are released
 * again. The takeover dialog lists entries on the left and assignments on the right; to assign one
 * it calls its Windows interface, where AssignWindows plays the assign dialog in a view of its own
 * and hands back the end code. The controller reaches the takeover dialog through a static setter,
 * so the fixture sets it before and clears it after a test. Entries have to exist before Open,
 * which fills the lists. The last tests run the assign dialog alone.
 */
#include "ui/core/tests/RasDialogTestSupport.h"

#include "platform/base/Numbers.h"
#include "platform/base/StringTable.h"
#include "platform/base/Text.h"
#include "platform/loop/HeadlessDialogView.h"
#include "settings/ProtectedRecords.h"
#include "settings/Settings.h"
#include "tariffs/TarifProtocol.h"
#include "tariffs/TarifProvider.h"
#include "ui/core/DlgRasAssign.h"
#include "ui/core/DlgRasTakeover.h"

#include <gtest/gtest.h>

using namespace ras_dialog_test;
using platform::HeadlessDialogView;
using platform::PromptAnswer;
using A = CDlgRasAssign;
using T = CDlgRasTakeover;

namespace
{
// The assign dialog as the user answers it: the provider picked (or the
// proposal), then OK or Abbrechen. A dialog that stays open after OK is
// noted and then cancelled.
class AssignWindows : public CDlgRasTakeover::Windows
{
  public:
    // Returns what a modal run would: the code the dialog ended with. The takeover dialog decides
    // by it whether the entry is assigned.
    int RunRasAssign(CDlgRasAssign& dialog) override
    {
        HeadlessDialogView view(&dialog);
        dialog.OnInitDialog(&view);
        // Noted before a pick changes the selection, so it is the dialog's own choice.
        proposals.push_back(view.GetItemText(A::kProvider));
        // The rows are padded to a fixed width and have to be trimmed before they are compared.
        // With an empty `pick` the loop does not run and the proposal stands.
        for (int row = 0; !pick.empty() && row < view.GetRowCount(A::kProvider); ++row)
            if (platform::Trim(view.GetRowText(A::kProvider, row, 0)) == pick)
                view.Pick(A::kProvider, row);
        view.Click(answer);
        if (!view.IsEnded())
        {
            ++stayedOpen;
            // The dialog has no end code yet, so the caller is told that the user gave up.
            return platform::kIdCancel;
        }
        return view.GetEndCode();
    }
    void ShowHelpText(const std::string& text) override { helpTexts.push_back(text); }

    std::string pick; // a provider's name; empty: the proposal
    int answer = platform::kIdOk;
    int stayedOpen = 0;
    std::vector<std::string> proposals;
    std::vector<std::string> helpTexts;
};

class RasTakeoverTest : public RasDialogTest
{
  protected:
    void SetUp() override
    {
        Start(DialogProviders());
        // A static pointer, which outlives the single dialog. It must be there before OnInitDialog
        // reads the phonebook, and be gone before the fixture destroys the controller.
        CDlgRasTakeover::SetController(m_controller.get());
    }
    void TearDown() override { CDlgRasTakeover::SetController(nullptr); }
    // True opens the dialog as the wizard does, with entries assigned during OnInitDialog; false
    // as the options do. Both setters therefore come first.
    void Open(bool autoAssign)
    {
        m_dialog.SetAutoAssign(autoAssign);
        m_dialog.SetWindows(&m_windows);
        m_dialog.OnInitDialog(&m_view);
    }
    std::vector<std::string> Column(int list, int column) const
    {
        std::vector<std::string> texts;
        for (int row = 0; row < m_view.GetRowCount(list); ++row)
            texts.push_back(m_view.GetRowText(list, row, column));
        return texts;
    }
    // The first row whose entry name fits, or -1.
    int RowOf(int list, const std::string& name) const
    {
        for (int row = 0; row < m_view.GetRowCount(list); ++row)
            if (m_view.GetRowText(list, row, 0) == name)
                return row;
        return -1;
    }
    // Takes the entry over with the ">>" of the left list.
    void Assign(const std::string& name)
    {
        const int row = RowOf(T::kUnassigned, name);
        // A failed ASSERT leaves only this helper; the test itself runs on.
        ASSERT_GE(row, 0) << name;
        m_view.SelectRow(T::kUnassigned, row);
        m_view.Click(T::kAssign);
    }

    CDlgRasTakeover m_dialog;
    AssignWindows m_windows;
    // Declared last, since it is built on m_dialog and must be destroyed before it.
    HeadlessDialogView m_view{&m_dialog};
};

using Strings = std::vector<std::string>;
} // namespace

// An entry is assigned unasked only if its number leads to one provider and nothing has to be
// asked. Two matches, a provider with free minutes or an unknown number leave it on the left.
TEST_F(RasTakeoverTest, FromTheWizardOnlyANumberOfExactlyOneProviderIsAssigned)
{
    // The blanks around the number must not prevent the match with id-2.
    MakeEntry("Sekunden", " 019301002 ", "anna");
    MakeEntry("Zwillinge", "019301007"); // two providers dial it
    MakeEntry("Frei", "019301006");      // a provider with free minutes
    MakeEntry("Unbekannt", "0301234", "bert");
    MakeEntry("Dalvano", "019301001"); // the product's own names are never listed
    Open(true);

    // Dalvano is missing here although its number is that of id-1.
    EXPECT_EQ(Column(T::kUnassigned, 0), (Strings{"Zwillinge", "Frei", "Unbekannt"}));
    EXPECT_EQ(Column(T::kUnassigned, 2), (Strings{"", "", "bert"}));
    EXPECT_EQ(Column(T::kAssigned, T::kColumnEntry), Strings{"Sekunden"});
    EXPECT_EQ(Column(T::kAssigned, T::kColumnProvider), Strings{"Sekundenfunk"});
    EXPECT_EQ(Column(T::kAssigned, T::kColumnId), Strings{"id-2"});
    EXPECT_EQ(Assigned("id-2"), "Sekunden");
    EXPECT_EQ(m_view.GetColumnHeading(T::kAssigned, T::kColumnId), "InternalID");
    // The id is kept in a column of width 0: the row carries it, but the user doesn't see it.
    EXPECT_EQ(m_view.GetColumnWidth(T::kAssigned, T::kColumnId), 0);

    m_view.Click(platform::kIdOk);
    EXPECT_TRUE(m_view.IsEnded());
    EXPECT_TRUE(Provider("id-2").IsRegistered()); // the store read again
}

TEST_F(RasTakeoverTest, FromTheOptionsNothingIsAssignedByItself)
{
    MakeEntry("Sekunden", "019301002");
    Open(false);
    EXPECT_EQ(Column(T::kUnassigned, 0), Strings{"Sekunden"});
    EXPECT_EQ(m_view.GetRowCount(T::kAssigned), 0);
    EXPECT_EQ(Assigned("id-2"), "null");
    // no row selected: ">>" does nothing
    m_view.Click(T::kAssign);
    m_view.Click(T::kRelease);
    // Neither button opened the assign dialog, since no row was selected.
    EXPECT_TRUE(m_windows.proposals.empty());
}

TEST_F(RasTakeoverTest, AssigningMakesTheEntryTheProvidersAndAllowsItOnce)
{
    MakeEntry("Minuten", "019301001");
    MakeEntry("Noch eins", "0301234");
    // Allows the entry beforehand, so that taking it over meets an existing record. The fields are
    // name, number and the flag for allowed.
    m_settings.StoreProtectedItem(CSettings::kValidRasEntries,
                                  CProtectedRecords::MakeRecord({"Minuten", "019301001", "1"}));
    Open(false);

    Assign("Minuten");
    // The format pads and cuts to 40 characters: the 11 of Minutenwerk are followed by 29 blanks.
    EXPECT_EQ(m_windows.proposals, Strings{platform::FormatC("%-40.40s", "Minutenwerk")});
    EXPECT_EQ(Assigned("id-1"), "Minuten");
    EXPECT_EQ(AssignedDate("id-1"), 46023.375); // now
    EXPECT_TRUE(Provider("id-1").IsRegistered());
    // The provider just assigned also becomes the controller's current one.
    EXPECT_EQ(m_controller->GetProvider(), &Provider("id-1"));
    EXPECT_EQ(Column(T::kUnassigned, 0), Strings{"Noch eins"});
    EXPECT_EQ(Column(T::kAssigned, T::kColumnNumber), Strings{"019301001"});
    // already allowed with this number: no second record
    EXPECT_EQ(StoredAllowedEntries(), Strings{"Minuten=019301001"});

    // an entry that no provider dials: the user picks one
    m_windows.pick = "Sekundenfunk";
    Assign("Noch eins");
    // No provider has 0301234, so the proposal is the row for no tariff and `pick` supplies the
    // provider.
    EXPECT_EQ(m_windows.proposals.back(), A::kNoTarif);
    EXPECT_EQ(Assigned("id-2"), "Noch eins");
    EXPECT_EQ(StoredAllowedEntries(), (Strings{"Minuten=019301001", "Noch eins=0301234"}));
    EXPECT_EQ(AllowedEntries(), StoredAllowedEntries());
    EXPECT_TRUE(m_dialogs.calls.empty()); // neither login nor free minutes asked
}

// Registering may ask for a login (id-4) or for free minutes (id-6). A cancel there has to take
// back the assignment, the registered mark and the allowed entry.
TEST_F(RasTakeoverTest, CancelledRegistrationUndoesTheTakeOverAndLeavesNoAllowedEntry)
{
    MakeEntry("Anmeldung", "019301004", "anna", "geheim");
    MakeEntry("Frei", "019301006");
    CTarifProtocol counters;
    counters.SetCalls(2);
    // Counters that exist before the takeover, so the test can show that the undo leaves them
    // alone.
    m_model.GetProtocolStore().Add("id-6", counters);
    Open(false);

    m_dialogs.userDataOk = false;
    Assign("Anmeldung");
    m_dialogs.freeMinutesOk = false;
    Assign("Frei");
    // The login dialog is offered the user name already in the entry.
    EXPECT_EQ(m_dialogs.calls, (Strings{"UserData Anmeldenetz anna", "FreeMinutes id-6"}));
    for (const char* id : {"id-4", "id-6"})
    {
        EXPECT_EQ(Assigned(id), "null") << id;
        EXPECT_FALSE(Provider(id).IsRegistered()) << id;
    }
    EXPECT_TRUE(AllowedEntries().empty());
    EXPECT_TRUE(StoredAllowedEntries().empty());
    EXPECT_EQ(Column(T::kUnassigned, 0), (Strings{"Anmeldung", "Frei"}));
    CTarifProtocol* kept = nullptr;
    // ASSERT, because `kept` stays null when the lookup fails and is dereferenced next.
    ASSERT_TRUE(m_model.GetProtocolStore().Lookup("id-6", kept));
    EXPECT_EQ(kept->GetCalls(), 2);

    // confirmed, the login is stored in the entry
    m_dialogs.userDataOk = true;
    // User name, password and the wish to save the password.
    m_dialogs.userData = {"anna2", "neu", true};
    Assign("Anmeldung");
    EXPECT_EQ(Assigned("id-4"), "Anmeldung");
    EXPECT_EQ(StoredAllowedEntries(), Strings{"Anmeldung=019301004"});
    std::string user, password;
    bool saved = false;
    m_controller->GetEntryLoginData(user, password, saved);
    EXPECT_EQ(user, "anna2");
    EXPECT_EQ(password, "neu");
}

TEST_F(RasTakeoverTest, LongNamesAndNumbersAreTakenWhole)
{
    // A name of 100 characters and a number of 60 digits: a shorter buffer on the way to the store
    // or the record would cut them.
    const std::string name(100, 'N');
    const std::string number = "0" + std::string(59, '3');
    MakeEntry(name, number);
    Open(false);
    m_windows.pick = "Minutenwerk";
    Assign(name);
    EXPECT_EQ(Assigned("id-1"), name);
    EXPECT_EQ(StoredAllowedEntries(), Strings{name + "=" + number});
}

TEST_F(RasTakeoverTest, ReleasingPutsTheEntryBackAndKeepsItInThePhonebook)
{
    MakeEntry("Sekunden", "019301002");
    Open(true);
    ASSERT_EQ(Assigned("id-2"), "Sekunden");
    // Set by hand so that the release has a mark to clear; otherwise the false below would prove
    // little.
    Provider("id-2").SetRegistered(true);
    m_view.DoubleClickRow(T::kAssigned, 0);
    EXPECT_EQ(Assigned("id-2"), "null");
    EXPECT_FALSE(Provider("id-2").IsRegistered());
    EXPECT_EQ(Column(T::kUnassigned, 0), Strings{"Sekunden"});
    EXPECT_EQ(m_view.GetRowCount(T::kAssigned), 0);
    // A release drops only the assignment, unlike the deletion in the settings dialog, which
    // removes the entry too.
    EXPECT_TRUE(EntryExists("Sekunden"));
}

TEST_F(RasTakeoverTest, AProviderTakenByAnotherEntryKeepsTheAssignDialogOpen)
{
    MakeEntry("Sekunden", "019301002");
    MakeEntry("Auch Sekunden", "0301234");
    Open(true);
    m_windows.pick = "Sekundenfunk"; // already the other entry's
    Assign("Auch Sekunden");
    // The OK was refused and AssignWindows then cancelled, so id-2 keeps its first entry.
    EXPECT_EQ(m_windows.stayedOpen, 1);
    ASSERT_EQ(BoxTextList().size(), 1u);
    EXPECT_EQ(BoxTextList()[0], platform::ProgramString(5549));
    EXPECT_EQ(Boxes()[0].request.caption, platform::ProgramString(138));
    EXPECT_EQ(Boxes()[0].request.icon, platform::PromptIcon::Warning);
    EXPECT_EQ(Assigned("id-2"), "Sekunden");
}

TEST_F(RasTakeoverTest, HelpWithoutAControllerShowsTheBuiltInText)
{
    // Takes back what SetUp set. Without a controller the left list stays empty, but the help
    // still works.
    CDlgRasTakeover::SetController(nullptr);
    Open(false);
    EXPECT_EQ(m_view.GetRowCount(T::kUnassigned), 0);
    m_view.Click(T::kHelp);
    ASSERT_EQ(m_windows.helpTexts.size(), 1u);
    // A search from the end limited to position 0 tests whether the text begins with this string.
    EXPECT_EQ(m_windows.helpTexts[0].rfind(platform::ProgramString(5134), 0), 0u);
    EXPECT_NE(m_windows.helpTexts[0].find(platform::ProgramString(5135)), std::string::npos);
}

// ---- the assign dialog alone ----

class RasAssignTest : public RasDialogTest
{
  protected:
    void SetUp() override { Start(DialogProviders()); }
};

TEST_F(RasAssignTest, ProposesTheProviderOfTheNumberAndShowsItsValues)
{
    struct Case
    {
        const char* number;
        const char* proposal; // the provider's name, "" for the first row
        // In the order of `ids` below: number, price, registration, free minutes.
        const char* fields[4];
    };
    // The blanks in the first number are ignored. For 019301007, which two providers share, the
    // later one wins. An unknown number leaves the row for no tariff selected and the value fields
    // empty.
    const Case cases[] = {
        {" 019301004 ", "Anmeldenetz", {"019301004", "0.90", "Ja", "Nein"}},
        {"019301006", "Freiminuten", {"019301006", "1.00", "Nein", "Ja"}},
        {"019301007", "Zwilling B", {"019301007", "1.30", "Nein", "Nein"}}, // the last one
        {"0301234", "", {"", "", "", ""}},
    };
    for (const Case& c : cases)
    {
        CDlgRasAssign dialog(&m_model, &m_settings);
        dialog.SetEntryNumber(c.number);
        HeadlessDialogView view(&dialog);
        dialog.OnInitDialog(&view);
        EXPECT_EQ(view.GetRowText(A::kProvider, 0, 0), A::kNoTarif);
        EXPECT_EQ(platform::Trim(view.GetItemText(A::kProvider)),
                  *c.proposal ? c.proposal : A::kNoTarif)
            << c.number;
        const int ids[] = {A::kNumber, A::kPrice, A::kRegistration, A::kFreeMinutes};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(view.GetItemText(ids[i]), c.fields[i]) << c.number << " " << ids[i];
        view.Click(platform::kIdOk);
        EXPECT_TRUE(view.IsEnded());
        // With the row for no tariff the dialog returns no provider, which is compared as an empty
        // name.
        EXPECT_EQ(dialog.GetProvider() ? dialog.GetProvider()->GetName() : "", c.proposal);
    }
}

TEST_F(RasDialogTest, AssignShowsNamesInFortyCharacters)
{
    const std::string longName(50, 'L');
    // The long name comes first here but second in the list, because the rows are sorted by name.
    Start({{"id-1", longName.c_str(), "0191", "1.0", "60", "0"},
           {"id-2", "Kurz", "0192", "1.0", "60", "0"}});
    CDlgRasAssign dialog(&m_model, nullptr);
    HeadlessDialogView view(&dialog);
    dialog.OnInitDialog(&view);
    // Two providers and the row for no tariff.
    ASSERT_EQ(view.GetRowCount(A::kProvider), 3);
    // Four letters and 36 blanks fill the 40 characters; the name of 50 letters below is cut to
    // 40.
    EXPECT_EQ(view.GetRowText(A::kProvider, 1, 0), "Kurz" + std::string(36, ' '));
    EXPECT_EQ(view.GetRowText(A::kProvider, 2, 0), std::string(40, 'L'));
}
