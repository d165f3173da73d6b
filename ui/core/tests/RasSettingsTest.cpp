/*
 * Plays the dial-up settings dialog and the entry editor in headless views and checks what they
 * leave in the registry, the phonebook and the assignment store. The fixture starts the controller
 * and installs a scripted editor, so an edit begun in the settings dialog runs the real editor
 * dialog in a second view. A test puts its settings, entries and assignments in place first and
 * then calls Open, which wires the dialog and fills the view. Answers to message boxes are queued
 * before the click that raises them.
 */
#include "ui/core/tests/RasDialogTestSupport.h"

#include "platform/base/StringTable.h"
#include "platform/loop/HeadlessDialogView.h"
#include "rasdial/RasEntryEditor.h"
#include "settings/ProtectedRecords.h"
#include "settings/Settings.h"
#include "tariffs/TarifProvider.h"
#include "ui/core/DlgEditRasEntry.h"
#include "ui/core/DlgRasSettings.h"

#include <gtest/gtest.h>

using namespace ras_dialog_test;
using platform::HeadlessDialogView;
using platform::PromptAnswer;
using E = CDlgEditRasEntry;
using S = CDlgRasSettings;

namespace
{
using Strings = std::vector<std::string>;

// The program's entry editor as the user answers it: the entry's number
// changed to `number` (when given) through the editor's own logic.
class ScriptedEditor : public CRasEntryEditor
{
  public:
    // The entry is logged before it is loaded, so a failed load leaves a name in `entries` without
    // a partner in `shownNumbers`.
    bool EditEntry(const char* entry, platform::Window*) override
    {
        entries.push_back(entry ? entry : "");
        CUT_RAS ras;
        // This session lives only for the call, and its end must not hang up a line.
        ras.SetHangUpOnDestroy(false);
        CDlgEditRasEntry dialog(ras, entry ? entry : "");
        if (!dialog.Load())
            return false;
        HeadlessDialogView view(&dialog);
        dialog.OnInitDialog(&view);
        // Read before anything is typed, so it shows the number the entry had when the editor
        // opened.
        shownNumbers.push_back(view.GetItemText(E::kNumber));
        if (!number.empty())
            view.Type(E::kNumber, number);
        view.Click(platform::kIdOk);
        // An OK that the dialog refuses leaves the view open, which the caller sees as an edit not
        // made.
        return view.IsEnded();
    }
    std::string number;
    Strings entries;
    Strings shownNumbers;
};

// The installed editor is a member of the fixture, so TearDown takes the pointer back before the
// member is destroyed.
class RasSettingsTest : public RasDialogTest
{
  protected:
    void SetUp() override
    {
        Start(DialogProviders());
        ASSERT_TRUE(CRasEntryEditor::Install(&m_editor));
    }
    void TearDown() override { CRasEntryEditor::Install(nullptr); }
    void Open()
    {
        // The sorting and the pairing of spin buttons with their edits belong to the view, so the
        // test sets them by hand before OnInitDialog fills it.
        m_view.SetSorted(S::kAssigned);
        m_view.SetBuddy(S::kAttemptsSpin, S::kAttempts);
        m_view.SetBuddy(S::kWaitSpin, S::kWait);
        m_dialog.SetTarifModel(&m_model);
        m_dialog.SetSettings(&m_settings);
        m_dialog.SetController(m_controller.get());
        m_dialog.OnInitDialog(&m_view);
    }
    Strings Rows(int list) const
    {
        Strings rows;
        for (int row = 0; row < m_view.GetRowCount(list); ++row)
            rows.push_back(m_view.GetRowText(list, row, 0));
        return rows;
    }
    // Gives the first row with this text, or -1 if there is none.
    int RowOf(int list, const std::string& text) const
    {
        const Strings rows = Rows(list);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == text)
                return static_cast<int>(i);
        return -1;
    }
    // Reads through a new settings object, so a value held only in the dialog's own settings would
    // not pass. A name other than MaxDialAttempts yields the waiting time.
    std::string Stored(const char* name) const
    {
        CSettings other;
        return name == std::string("MaxDialAttempts")
                   ? std::to_string(other.GetMaxDialAttempts())
                   : std::to_string(other.GetWaitingTimeForDialAttempts());
    }

    ScriptedEditor m_editor;
    CDlgRasSettings m_dialog;
    // Holds the address of m_dialog and is therefore declared after it: built later, destroyed
    // first.
    HeadlessDialogView m_view{&m_dialog};
};
} // namespace

// The setting counts all attempts, the edit only the repeats after the first: a stored 2 shows as
// 1, and a typed 3 is stored as 4. The pause is shown as it is stored.
TEST_F(RasSettingsTest, TheRedialEditShowsTheRedialsAndStoresTheAttempts)
{
    WriteUserValue("MaxDialAttempts", "2");
    WriteUserValue("WaitingTimeForDialAttempts", "5");
    Open();
    EXPECT_EQ(m_view.GetItemText(S::kAttempts), "1");
    EXPECT_EQ(m_view.GetItemText(S::kWait), "5");
    EXPECT_EQ(m_view.GetItemText(S::kStandard), "Dalvano2000");
    EXPECT_FALSE(m_view.IsItemEnabled(S::kStandard));

    m_view.Type(S::kAttempts, "3");
    EXPECT_EQ(Stored("MaxDialAttempts"), "4");
    // Two steps of the spin button go through its paired edit: 5 becomes 7 and is stored at once,
    // without an OK.
    m_view.Spin(S::kWaitSpin, 2);
    EXPECT_EQ(Stored("WaitingTimeForDialAttempts"), "7");
    EXPECT_TRUE(Boxes().empty());

    // an emptied edit stores nothing; a number out of range is refused
    m_view.Type(S::kAttempts, "");
    m_view.Type(S::kAttempts, "10000");
    EXPECT_EQ(Stored("MaxDialAttempts"), "4");
    // One box for two inputs: the empty edit passed silently, and 10000 is one above the limit.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].request.text, "Geben Sie bitte eine ganze Zahl zwischen 0 und 9999 ein.");
    // the pause too, as far as the setting reads it
    m_view.Type(S::kWait, "10000");
    EXPECT_EQ(Stored("WaitingTimeForDialAttempts"), "7");
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].request.text, "Geben Sie bitte eine ganze Zahl zwischen 0 und 9999 ein.");
}

TEST_F(RasSettingsTest, ListsAllProvidersAndThoseWithAnEntryOfTheirOwn)
{
    // A record reads id=entry|date. The list shows the providers' names, not those of the entries,
    // so id-5 with entry Neun appears as Neunzig; id-77 gets no row.
    ASSERT_TRUE(platform::AtomicReplace(m_folder + "/Pelko.dat",
                                        "id-5=Neun|1/1/2026 0:0:0;id-77=Fremd|1/1/2026 0:0:0;"
                                        "id-2=Sek|1/1/2026 0:0:0;"));
    Open();
    EXPECT_EQ(Rows(S::kProviders).size(), DialogProviders().size());
    EXPECT_EQ(Rows(S::kAssigned), (Strings{"Neunzig", "Sekundenfunk"}));

    m_view.Pick(S::kAssigned, 1);
    EXPECT_EQ(m_view.GetItemText(S::kProviderName), "Sekundenfunk");
    m_view.Pick(S::kProviders, RowOf(S::kProviders, "Minutenwerk"));
    EXPECT_EQ(m_view.GetItemText(S::kProviderName), "Minutenwerk");
    // Both lists share one chosen provider, so a pick in one clears the selection of the other.
    EXPECT_EQ(m_view.GetSelectedRow(S::kAssigned), -1);
}

// Without an entry of its own the provider is first offered one. A Yes leads through the dialog
// for a new entry, the assignment and the editor to the record of the allowed entry.
TEST_F(RasSettingsTest, ChangingAProvidersEntryCreatesItFirstAndAllowsIt)
{
    Open();
    m_prompter.Script({PromptAnswer::Yes});
    m_editor.number = "0301234";
    m_view.DoubleClickRow(S::kProviders, RowOf(S::kProviders, "Minutenwerk"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].request.text, platform::ProgramString(5119));
    EXPECT_EQ(m_dialogs.calls, Strings{"NewRasEntry"});
    EXPECT_TRUE(m_dialogs.newEntryFixed);
    EXPECT_EQ(Assigned("id-1"), "Minutenwerk");
    EXPECT_EQ(m_editor.entries, Strings{"Minutenwerk"});
    // The new entry already carries the provider's number when the editor opens.
    EXPECT_EQ(m_editor.shownNumbers, Strings{"019301001"});
    EXPECT_EQ(Rows(S::kAssigned), Strings{"Minutenwerk"});
    // The record holds the number typed in the editor, not the 019301001 the entry was created
    // with, so it has to be made after the editor closes.
    EXPECT_EQ(StoredAllowedEntries(), Strings{"Minutenwerk=0301234"});

    // registered now: the editor opens at once, and no second record
    m_editor.number.clear();
    m_view.Click(S::kEditProvider);
    // The boxes add up over the whole test: still one means that the second edit asked nothing.
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(m_editor.entries, (Strings{"Minutenwerk", "Minutenwerk"}));
    EXPECT_EQ(StoredAllowedEntries(), Strings{"Minutenwerk=0301234"});
    EXPECT_EQ(AllowedEntries(), StoredAllowedEntries());
}

TEST_F(RasSettingsTest, ADeclinedEntryOpensNoEditor)
{
    Open();
    m_prompter.Script({PromptAnswer::No});
    m_view.Pick(S::kProviders, RowOf(S::kProviders, "Anmeldenetz"));
    m_view.Click(S::kEditProvider);
    EXPECT_TRUE(m_editor.entries.empty());
    EXPECT_EQ(Assigned("id-4"), "null");
    EXPECT_TRUE(AllowedEntries().empty());
    // no provider chosen: nothing at all
    CDlgRasSettings fresh;
    HeadlessDialogView view(&fresh);
    fresh.SetTarifModel(&m_model);
    fresh.SetController(m_controller.get());
    fresh.OnInitDialog(&view);
    view.Click(S::kEditProvider);
    // The one box is the declined question from above; the second dialog added none.
    EXPECT_EQ(Boxes().size(), 1u);
}

// No row is picked here, as the standard entry can be edited without a chosen provider.
TEST_F(RasSettingsTest, TheStandardEntryIsEditedInTheEditor)
{
    Open();
    m_editor.number = "0191234";
    m_view.Click(S::kEditStandard);
    EXPECT_EQ(m_editor.entries, Strings{"Dalvano2000"});
    EXPECT_EQ(std::string(ReadEntry("Dalvano2000").localNumber), "0191234");
}

TEST_F(RasSettingsTest, DeletingAsksAndNeedsAnAssignedProvider)
{
    MakeEntry("Sek", "019301002");
    ASSERT_TRUE(m_controller->GetAssignmentStore().Add("id-2", "Sek", 46000.0));
    Open();
    m_view.Click(S::kDelete);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].request.text, S::kNoneSelected);
    EXPECT_EQ(Boxes()[0].request.caption, platform::ProgramString(138));

    m_view.SelectRow(S::kAssigned, 0);
    // The No answers the click on the delete button, the Yes the double click, which deletes from
    // the assigned list too. With the notice before them that makes three boxes.
    m_prompter.Script({PromptAnswer::No, PromptAnswer::Yes});
    m_view.Click(S::kDelete);
    EXPECT_TRUE(EntryExists("Sek"));
    m_view.DoubleClickRow(S::kAssigned, 0);
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[2].request.text, platform::ProgramString(5121));
    // Deleting removes the phonebook entry as well as the assignment.
    EXPECT_FALSE(EntryExists("Sek"));
    EXPECT_EQ(Assigned("id-2"), "null");
    EXPECT_TRUE(Rows(S::kAssigned).empty());
}

// ---- the entry editor alone ----

TEST_F(RasDialogTest, TheEntryEditorChangesNumberAndDeviceOnly)
{
    Start(DialogProviders());
    MakeEntry("Eigen", "0301234", "anna", "geheim");
    CDlgEditRasEntry dialog(m_controller->GetSession(), "Eigen");
    ASSERT_TRUE(dialog.Load());
    HeadlessDialogView view(&dialog);
    dialog.OnInitDialog(&view);
    EXPECT_EQ(view.GetCaption(), "Eigenschaften von Eigen");
    EXPECT_EQ(view.GetItemText(E::kNumber), "0301234");
    EXPECT_EQ(view.GetItemText(E::kDevice), "Standardmodem");

    // Blanks alone count as an empty number. The refused OK keeps the view open, so the test goes
    // on in it.
    view.Type(E::kNumber, "  ");
    view.Click(platform::kIdOk);
    EXPECT_FALSE(view.IsEnded());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].request.text, "Die Rufnummer darf nicht leer sein !");

    view.Type(E::kAreaCode, "030");
    view.Type(E::kNumber, " 98765 ");
    // Picks a device by what it is not called, so the test need not know its row.
    for (int row = 0; row < view.GetRowCount(E::kDevice); ++row)
        if (view.GetRowText(E::kDevice, row, 0) != "Standardmodem")
            view.Pick(E::kDevice, row);
    view.Click(platform::kIdOk);
    ASSERT_TRUE(view.IsEnded());
    const DvRasEntry record = ReadEntry("Eigen");
    EXPECT_EQ(std::string(record.areaCode), "030");
    EXPECT_EQ(std::string(record.localNumber), "98765");
    EXPECT_EQ(std::string(record.deviceType), "isdn");
    char user[100] = "";
    m_controller->GetSession().GetEntryUserName("Eigen", user, 50);
    EXPECT_EQ(std::string(user), "anna"); // the login stays

    CDlgEditRasEntry missing(m_controller->GetSession(), "Fehlt");
    EXPECT_FALSE(missing.Load());
    // A failed Load reports itself with a box, the second after the one for the empty number.
    EXPECT_EQ(Boxes().size(), 2u);
}
