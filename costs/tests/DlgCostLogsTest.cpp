/*
 * Drives CDlgCostLogs without a window. A test sets the check boxes, the chosen action and a queue
 * of folders in the fake view, scripts the answers of the prompter and calls OnOK, then looks at
 * the files on disk, the recorded questions and the folder titles. OnOK returns true when the
 * dialog may close and false when it stays open. The fixture ties the dialog to the view, the
 * settings and a tariff model whose protocol store has the same settings. Questions and titles
 * pile up during a test, so later steps look at the last entry or compare counts.
 */
#include "CostLogTestSupport.h"

#include "costs/DlgCostLogs.h"
#include "platform/loop/ScriptedPrompter.h"
#include "tariffs/TarifModel.h"

#include <deque>
#include <map>

using costlog_test::CostLogTest;
using costlog_test::OldRecord;
using costlog_test::OldRecordText;
using platform::PromptAnswer;
using platform::PromptIcon;

namespace
{
// Keeps the control state in maps keyed by control id. A box that no test has set reads as
// unchecked, because operator[] inserts false.
class FakeView : public CDlgCostLogs::View
{
  public:
    bool IsChecked(int id) override { return checked[id]; }
    void EnableControl(int id, bool enable) override { enabled[id] = enable; }
    void SetListItems(int, const std::vector<std::string>& list) override
    {
        items = list;
        // Refilling drops the selection, so a test finds entry 0 selected only if the dialog
        // selects it again after setting the items.
        selection = -1;
    }
    void SetListSelection(int, int index) override { selection = index; }
    int GetListSelection(int) override { return selection; }
    // Hands out the queued folders in order. The title is recorded first, so a cancelled choice
    // counts as asked too; an empty queue gives an empty string, which the dialog takes as a
    // cancelled choice.
    std::string ChooseFolder(const std::string& title) override
    {
        titles.push_back(title);
        if (folders.empty())
            return std::string();
        std::string folder = folders.front();
        folders.pop_front();
        return folder;
    }

    std::map<int, bool> checked;
    std::map<int, bool> enabled;
    std::vector<std::string> items;
    int selection = -1;
    std::deque<std::string> folders;
    std::vector<std::string> titles;
};

// Two calls with the same start give the same bytes. The tests rely on this when they compare
// whole log files with the result.
std::string Record(const char* start)
{
    OldRecord r;
    r.start = start;
    return OldRecordText(r, true);
}

// The position in this list is the action number: Choose puts constants such as kDelete straight
// into the selection. The umlaut is one Latin-1 byte.
const std::vector<std::string> kAllActions = {"Exportieren", "Importieren", "L\xF6schen"};

class CostLogsTest : public CostLogTest
{
  protected:
    void SetUp() override
    {
        // The base goes first, since the lines below already use its root folder and settings.
        CostLogTest::SetUp();
        m_other = m_root.File("Sicherung");
        ASSERT_TRUE(platform::MakeDirectories(m_other));
        // With settings the store knows its folder; a store without them, as in WriteFreeLog,
        // keeps its records in memory only.
        m_model.GetProtocolStore().SetSettings(m_settings.get());
        m_dialog.SetView(&m_view);
        m_dialog.SetSettings(m_settings.get());
        m_dialog.SetTarifModel(&m_model);
        // Comes last because it fills the action list through the view set above.
        m_dialog.OnInitDialog();
    }
    // Changes the view only and calls no click handler, so OnOK has to work from the state it
    // reads from the controls.
    void Choose(bool bill, bool freeMinutes, int action)
    {
        m_view.checked[CDlgCostLogs::kBillBox] = bill;
        m_view.checked[CDlgCostLogs::kFreeMinutesBox] = freeMinutes;
        m_view.selection = action;
    }
    // The texts and icons the user was shown, all with the long program title.
    std::vector<std::pair<std::string, PromptIcon>> Shown()
    {
        std::vector<std::pair<std::string, PromptIcon>> shown;
        for (const auto& q : m_prompter.Questions())
        {
            // Each call checks the captions of all questions so far. The delete test, whose
            // question has another caption, therefore reads Questions() directly.
            EXPECT_EQ(q.request.caption, "Korvex Dalvano 3.0") << q.request.text;
            shown.emplace_back(q.request.text, q.request.icon);
        }
        return shown;
    }
    // Uses a store of its own, so the record reaches the dialog's model only if the import reads
    // it from the folder.
    void WriteFreeLog(const std::string& folder)
    {
        CTarifProtocol record;
        record.SetOnlineMinutes(135);
        CTarifProtocolStore store;
        store.Add("id-7", record); // no folder known: not saved
        ASSERT_TRUE(store.Export(folder));
    }

    std::string m_other;
    // View and model are declared before the dialog, which is given pointers to them. Members are
    // destroyed in reverse order, so both outlive it.
    FakeView m_view;
    CTarifModel m_model;
    CDlgCostLogs m_dialog;
    platform::ScriptedPrompter m_prompter;
};
} // namespace

TEST_F(CostLogsTest, DeleteIsOfferedOnlyWithoutFreeMinutes)
{
    EXPECT_EQ(m_view.items, kAllActions);
    EXPECT_EQ(m_view.selection, 0);

    m_view.checked[CDlgCostLogs::kFreeMinutesBox] = true;
    m_dialog.OnFreeMinutesClicked();
    EXPECT_EQ(m_view.items, (std::vector<std::string>{"Exportieren", "Importieren"}));
    EXPECT_EQ(m_view.selection, 0);
    // A second click with the box still checked must leave the list at two entries.
    m_dialog.OnFreeMinutesClicked();
    EXPECT_EQ(m_view.items.size(), 2u);

    m_view.checked[CDlgCostLogs::kFreeMinutesBox] = false;
    m_dialog.OnFreeMinutesClicked();
    EXPECT_EQ(m_view.items, kAllActions);

    // The exclusion works from the other side as well: choosing delete locks the free minutes box,
    // and choosing another action unlocks it.
    m_view.selection = CDlgCostLogs::kDelete;
    m_dialog.OnActionChanged();
    EXPECT_FALSE(m_view.enabled[CDlgCostLogs::kFreeMinutesBox]);
    m_view.selection = CDlgCostLogs::kImport;
    m_dialog.OnActionChanged();
    EXPECT_TRUE(m_view.enabled[CDlgCostLogs::kFreeMinutesBox]);
}

TEST_F(CostLogsTest, OkWithNeitherBoxClosesWithoutDoingAnything)
{
    // Delete is the action that would leave the clearest trace in the log if the empty boxes were
    // ignored.
    Choose(false, false, CDlgCostLogs::kDelete);
    WriteLog(Record("3/7/2005 1:0:0"));
    EXPECT_TRUE(m_dialog.OnOK());
    EXPECT_TRUE(m_view.titles.empty());
    EXPECT_TRUE(m_prompter.Questions().empty());
    EXPECT_EQ(ReadFile(LogPath()), Record("3/7/2005 1:0:0"));
}

TEST_F(CostLogsTest, ExportCopiesTheCheckedFiles)
{
    const std::string log = Record("3/7/2005 1:0:0");
    WriteLog(log);
    const struct
    {
        bool bill;
        bool freeMinutes;
        const char* text;
    } cases[] = {
        {true, false, "Der Exportvorgang der Rechnung wurde erfolgreich abgeschlossen"},
        {false, true, "Der Exportvorgang der Freiminuten wurde erfolgreich abgeschlossen"},
        {true, true, "Der Exportvorgang wurde erfolgreich abgeschlossen"},
    };
    for (const auto& c : cases)
    {
        // Clears what the round before left. Without this the second case would still find the
        // rechnung.log of the first and fail.
        platform::RemoveFile(m_other + "/rechnung.log");
        platform::RemoveFile(m_other + "/free.log");
        Choose(c.bill, c.freeMinutes, CDlgCostLogs::kExport);
        // The trailing backslash must not spoil the target path: the files are looked for directly
        // below m_other.
        m_view.folders = {m_other + "\\"};
        m_prompter.Script({PromptAnswer::Ok});
        EXPECT_TRUE(m_dialog.OnOK());
        EXPECT_EQ(m_view.titles.back(), "Bitte Zielverzeichnis w\xE4hlen");
        EXPECT_EQ(platform::FileExists(m_other + "/rechnung.log"), c.bill);
        // No counters were added to the model in this test, yet free.log is expected whenever its
        // box is checked.
        EXPECT_EQ(platform::FileExists(m_other + "/free.log"), c.freeMinutes);
        if (c.bill)
        {
            EXPECT_EQ(ReadFile(m_other + "/rechnung.log"), log);
        }
        ASSERT_FALSE(Shown().empty());
        EXPECT_EQ(Shown().back(), std::pair(std::string(c.text), PromptIcon::None));
    }

    // nothing exported: no message
    platform::RemoveFile(LogPath());
    Choose(true, false, CDlgCostLogs::kExport);
    m_view.folders = {m_other};
    // Earlier rounds have left their questions here, so silence shows as an unchanged count.
    const size_t before = m_prompter.Questions().size();
    EXPECT_TRUE(m_dialog.OnOK());
    EXPECT_EQ(m_prompter.Questions().size(), before);
}

TEST_F(CostLogsTest, TheInstallationFolderIsRefusedUnderAnyName)
{
    WriteLog(Record("3/7/2005 1:0:0"));
    ASSERT_EQ(::symlink(m_folder.c_str(), m_root.File("Verweis").c_str()), 0);
    ASSERT_TRUE(platform::MakeDirectories(m_root.File("Gleich")));
    // This folder is a different one, but its rechnung.log is a hard link to the source log.
    // Comparing folder paths would not notice that the export writes onto its own source.
    ASSERT_EQ(::link(LogPath().c_str(), m_root.File("Gleich/rechnung.log").c_str()), 0);
    Choose(true, false, CDlgCostLogs::kExport);
    // The first four entries reach the installation folder directly, with a trailing slash,
    // through a symbolic link and through "..". One OnOK call works through the whole queue: five
    // refusals, then the choice that ends it, which makes six titles but five messages.
    m_view.folders = {m_folder,
                      m_folder + "/",
                      m_root.File("Verweis"),
                      m_root.File("Programme/../Programme/Dalvano"),
                      m_root.File("Gleich"),
                      ""};
    m_prompter.Script(
        {PromptAnswer::Ok, PromptAnswer::Ok, PromptAnswer::Ok, PromptAnswer::Ok, PromptAnswer::Ok});
    EXPECT_FALSE(m_dialog.OnOK()) << "the choice was cancelled at last";
    EXPECT_EQ(m_view.titles.size(), 6u) << "asked again after each refusal";
    const auto shown = Shown();
    ASSERT_EQ(shown.size(), 5u);
    for (const auto& s : shown)
        EXPECT_EQ(s, std::pair(std::string("Quellverzeichnis gleich Zielverzeichnis sein"),
                               PromptIcon::Stop));
    EXPECT_EQ(ReadFile(LogPath()), Record("3/7/2005 1:0:0"));
}

TEST_F(CostLogsTest, ImportMergesAndTellsWhatWasMissing)
{
    WriteLog(Record("3/7/2005 1:0:0"));
    // The other log holds the own record again plus an older one. The merge must keep the shared
    // record once and put the older one in front.
    ASSERT_TRUE(platform::AtomicReplace(m_other + "/rechnung.log",
                                        Record("3/6/2005 1:0:0") + Record("3/7/2005 1:0:0")));
    Choose(true, false, CDlgCostLogs::kImport);
    m_view.folders = {m_other};
    m_prompter.Script({PromptAnswer::Ok});
    EXPECT_TRUE(m_dialog.OnOK());
    EXPECT_EQ(m_view.titles.back(), "Bitte Quellverzeichnis w\xE4hlen");
    EXPECT_EQ(ReadFile(LogPath()), Record("3/6/2005 1:0:0") + Record("3/7/2005 1:0:0"));
    EXPECT_EQ(Shown().back(),
              std::pair(std::string("Der Importvorgang der Rechnung wurde erfolgreich "
                                    "abgeschlossen"),
                        PromptIcon::None));

    // both checked, the counters missing
    Choose(true, true, CDlgCostLogs::kImport);
    m_view.folders = {m_other};
    // Two prompts are expected from one OnOK: first the stop message about free.log, then the
    // success message, which names the bill alone although both boxes are checked.
    m_prompter.Script({PromptAnswer::Ok, PromptAnswer::Ok});
    EXPECT_TRUE(m_dialog.OnOK());
    auto shown = Shown();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2],
              std::pair("Die Datei " + m_other + "\\free.log existiert nicht", PromptIcon::Stop));
    EXPECT_EQ(shown.back().first, "Der Importvorgang der Rechnung wurde erfolgreich abgeschlossen");

    // both there
    WriteFreeLog(m_other);
    // The boxes still stand as Choose left them; the folder queue must be filled again because
    // each choice removes an entry.
    m_view.folders = {m_other};
    m_prompter.Script({PromptAnswer::Ok});
    EXPECT_TRUE(m_dialog.OnOK());
    EXPECT_EQ(Shown().back().first, "Der Importvorgang wurde erfolgreich abgeschlossen");
    CTarifProtocol* imported = nullptr;
    ASSERT_TRUE(m_model.GetProtocolStore().Lookup("id-7", imported));
    EXPECT_EQ(imported->GetOnlineMinutes(), 135);

    // both missing
    const std::string empty = m_root.File("Leer");
    ASSERT_TRUE(platform::MakeDirectories(empty));
    m_view.folders = {empty};
    // With both files missing there is one joint message and no success message, and the dialog
    // still closes.
    m_prompter.Script({PromptAnswer::Ok});
    EXPECT_TRUE(m_dialog.OnOK());
    EXPECT_EQ(Shown().back(), std::pair("Die Dateien " + empty + "\\rechnung.log und " + empty +
                                            "\\free.log existieren nicht",
                                        PromptIcon::Stop));
    EXPECT_EQ(m_prompter.Unscripted(), 0u);
}

TEST_F(CostLogsTest, AnImportThatCannotReadALogStaysOpenSilently)
{
    ASSERT_TRUE(platform::AtomicReplace(m_other + "/rechnung.log", Record("3/6/2005 1:0:0")));
    Choose(true, false, CDlgCostLogs::kImport);
    m_view.folders = {m_other};
    // There is a log to import but none of its own to merge it into, so OnOK fails before showing
    // any message.
    EXPECT_FALSE(m_dialog.OnOK()) << "no own log";
    EXPECT_TRUE(m_prompter.Questions().empty());

    m_view.folders = {};
    WriteLog(Record("3/7/2005 1:0:0"));
    EXPECT_FALSE(m_dialog.OnOK()) << "the choice was cancelled";
    EXPECT_EQ(ReadFile(LogPath()), Record("3/7/2005 1:0:0"));
}

TEST_F(CostLogsTest, DeleteEmptiesTheLogAfterAsking)
{
    WriteLog(Record("3/7/2005 1:0:0"));
    Choose(true, false, CDlgCostLogs::kDelete);
    // The answers serve two OnOK calls: No keeps the dialog open and the log as it is, Yes empties
    // the log and closes.
    m_prompter.Script({PromptAnswer::No, PromptAnswer::Yes});
    EXPECT_FALSE(m_dialog.OnOK());
    EXPECT_EQ(ReadFile(LogPath()), Record("3/7/2005 1:0:0"));
    EXPECT_TRUE(m_dialog.OnOK());
    // The log is emptied, not removed: the file must still be there with no content.
    EXPECT_TRUE(platform::FileExists(LogPath()));
    EXPECT_EQ(ReadFile(LogPath()), "");
    const auto questions = m_prompter.Questions();
    ASSERT_EQ(questions.size(), 2u);
    // The literal is split because a hex escape takes every hex digit that follows, and the "c"
    // would become part of it.
    EXPECT_EQ(questions[0].request.text, "M\xF6"
                                         "chten Sie die Rechnungsdaten wirklich l\xF6schen");
    EXPECT_EQ(questions[0].request.caption, "L\xF6schen von Dateien best\xE4tigen");
    EXPECT_EQ(questions[0].request.buttons, platform::PromptButtons::YesNo);
    EXPECT_EQ(questions[0].request.icon, PromptIcon::Question);
}
