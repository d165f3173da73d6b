/*
 * Gives the main dialog's tests simulated surroundings: a view that records what the dialog tells
 * it, and a fixture that prepares the tariff file, the registry values and the loop before the
 * dialog exists. The fixture's constructor sets the stage, Start then builds CDalvano2xDlg on the
 * recording view, and ConnectTo drives it the way a user's clicks would. The login dialogs run on
 * headless views that a test's script plays, or are cancelled without one. The loop is installed
 * globally and has to stay in place until the dialog is gone.
 */
#include "MainDialogTestSupport.h"

#include "config/Registry.h"
#include "online/DlgDownload.h"
#include "online/DlgQuickTest.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/StringTable.h"
#include "platform/base/WindowsVersion.h"
#include "platform/loop/DialogView.h"
#include "platform/loop/MessageLoop.h"
#include "platform/ras/RasControl.h"
#include "platform/registry/Registry.h"
#include "settings/tests/FirstStartLists.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifScramble.h"
#include "ui/core/DlgNewRasEntry.h"
#include "ui/core/DlgUserData.h"

#include <algorithm>
#include <cstdlib>

namespace ui_core_test
{
std::string FakeView::GetItemText(int id) const
{
    auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
}

void FakeView::EnableItem(int id, bool enable)
{
    if (enable)
        disabled.erase(id);
    else
        disabled.insert(id);
}

void FakeView::ShowItem(int id, bool show)
{
    if (show)
        hidden.erase(id);
    else
        hidden.insert(id);
}

void FakeView::SetRankingRows(RankingRows given)
{
    rows.clear();
    // The given cells lie flat, row after row, so the column count is the number of ends divided
    // by the rows: 6 ends for 2 rows make 3 columns, and row 1 owns cells 3 to 5. An empty list
    // takes the 0 branch, which avoids a division by zero.
    const size_t columns = given.Count() == 0 ? 0 : given.ends.size() / given.Count();
    for (size_t row = 0; row < given.Count(); ++row)
    {
        Row shown{{}, given.images[row], given.ids[row]};
        for (size_t cell = row * columns; cell < (row + 1) * columns; ++cell)
        {
            // Each end is an offset into the joined texts, and a cell starts where the one before
            // it ended, even across rows: ends 2 and 5 over "abcde" give "ab" and "cde".
            const uint32_t begin = cell == 0 ? 0 : given.ends[cell - 1];
            shown.cells.push_back(given.texts.substr(begin, given.ends[cell] - begin));
        }
        rows.push_back(std::move(shown));
    }
}

std::string FakeView::GetRowProviderId(int row) const
{
    // The bounds check also covers the -1 that GetSelectedRow returns while nothing is selected;
    // the id is then empty.
    return row >= 0 && row < GetRowCount() ? rows[static_cast<size_t>(row)].id : std::string();
}

bool FakeView::GetSort(int& column, bool& ascending) const
{
    // A negative column stands for a list not sorted yet; both outputs then keep the caller's
    // values.
    if (sortColumn < 0)
        return false;
    column = sortColumn;
    ascending = sortAscending;
    return true;
}

void FakeView::Sort(int column, bool ascending)
{
    // The selection is a plain row index and does not follow its row through the sort.
    sortColumn = column;
    sortAscending = ascending;
    // Prices sort as numbers, everything else as text.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const Row& a, const Row& b)
                     {
                         const std::string& x = a.cells[static_cast<size_t>(column)];
                         const std::string& y = b.cells[static_cast<size_t>(column)];
                         // As text "10" would come before "9"; atof puts 9 first.
                         const bool less =
                             column == 1 ? std::atof(x.c_str()) < std::atof(y.c_str()) : x < y;
                         // The operands are swapped instead of negating less: for equal rows both
                         // must be false, or the comparison breaks the strict ordering
                         // std::stable_sort requires.
                         const bool more =
                             column == 1 ? std::atof(y.c_str()) < std::atof(x.c_str()) : y < x;
                         return ascending ? less : more;
                     });
}

int FakeView::RunOptionsSheet(CPsh_Sheet& sheet)
{
    ++sheetsRun;
    return runSheet ? runSheet(sheet) : platform::kIdCancel;
}

namespace
{
class DownloadView : public CDlgDownloadView
{
  public:
    void SetCaption(const std::string& text) override { caption = text; }
    void SetItemText(int id, const std::string& text) override
    {
        if (id == CDlgDownload::kIdUpperLine)
            upper = text;
    }
    void EndDialog(int code) override { result = code; }
    std::string caption = CDlgDownload::kCaption;
    std::string upper;
    int result = 0;
};
} // namespace

namespace
{
template <class Dialog> int PlayDialog(Dialog& dialog, const FakeView::Play& play, int& shown)
{
    ++shown;
    platform::HeadlessDialogView view(&dialog);
    dialog.OnInitDialog(&view);
    if (play)
        play(view);
    else
        view.Click(platform::kIdCancel);
    // A script that leaves the dialog open counts as a cancel.
    return view.IsEnded() ? view.GetEndCode() : platform::kIdCancel;
}
} // namespace

int FakeView::RunUserData(CDlgUserData& dialog)
{
    return PlayDialog(dialog, playUserData, userDataShown);
}

int FakeView::RunNewRasEntry(CDlgNewRasEntry& dialog)
{
    return PlayDialog(dialog, playNewRasEntry, newRasEntryShown);
}

int FakeView::RunDownloadDialog(CDlgDownload& dialog)
{
    DownloadView view;
    dialog.OnInitDialog(&view);
    // Wait counts in milliseconds, so the download gets at most 30 seconds of loop time. EndDialog
    // with a code other than 0 stops the waiting early.
    for (int i = 0; i < 30 && view.result == 0; ++i)
        platform::GetLoop()->Wait(1000);
    downloads.push_back(view.caption + "|" + view.upper);
    return view.result;
}

int FakeView::RunQuickTestHint(CDlgQuickTest& dialog)
{
    ++hintsShown;
    platform::HeadlessDialogView view(&dialog);
    dialog.OnInitDialog(view);
    // A click toggles the box, so it is made only when the present state differs from the wanted
    // one.
    if (view.IsChecked(CDlgQuickTest::kIdDontShowAgain) != hintDontShowAgain)
        view.Click(CDlgQuickTest::kIdDontShowAgain);
    view.Click(hintAnswer);
    return view.IsEnded() ? view.GetEndCode() : 0;
}

std::vector<std::string> FakeView::RowIds() const
{
    std::vector<std::string> ids;
    for (const Row& row : rows)
        ids.push_back(row.id);
    return ids;
}

const std::vector<TestProvider>& DefaultProviders()
{
    // Static, so the returned reference stays valid; a test that needs more providers copies the
    // list first.
    static const std::vector<TestProvider> providers = {
        {"id-1", "Minutenwerk", "019301001", "1.5", "60", "10"},
        {"id-2", "Sekundenfunk", "019301002", "1.2", "1", "0"},
        {"id-4", "Anmeldenetz", "019301004", "0.9", "60", "0",
         "<anmeldepflichtig>J</anmeldepflichtig>"},
        {"id-5", "Neunzig", "019301005", "1.8", "90", "0"},
    };
    return providers;
}

MainDialogTest::MainDialogTest() : m_clock(46023.375) // 1 January 2026, 09:00
{
    platform::SetLoop(&m_loop);
    platform::SetProgramStringFile(std::string(DALVANO_DATA_DIR) + "/Dalvano.strings");
    platform::SetWindowsVersion(nullptr);
    EXPECT_EQ(0u, platform::RasControl::SetTiming(1, 0));
    m_folder = platform::JoinPath(platform::RootDir(), "install");
    platform::MakeDirectories(m_folder);
    WriteMachineValue("PATH", m_folder);
    config_test::PointServersAtThisMachine(m_reachable.Port());
    WriteUserValue("DefaultDFUDeviceName", "Standardmodem");
    settings_test::StoreFirstStartLists();
    WriteUserValue("MaxDialAttempts", "1");
    WriteUserValue("WaitingTimeForDialAttempts", "1");
    WriteTarif(DefaultProviders());
    EXPECT_TRUE(platform::AtomicReplace(platform::JoinPath(m_folder, "Feiertags.dat"), "<f/>"));
}

MainDialogTest::~MainDialogTest()
{
    // The dialog goes first, while the loop is still installed.
    m_dlg.reset();
    platform::SetLoop(nullptr);
}

void MainDialogTest::WriteTarif(const std::vector<TestProvider>& providers)
{
    std::string xml = tarif_test::TarifXml(providers);
    ScrambleTarif(xml);
    ASSERT_TRUE(platform::AtomicReplace(platform::JoinPath(m_folder, "tarif.dat"), xml));
}

void MainDialogTest::Start(const std::vector<std::string>& args, bool init)
{
    ASSERT_EQ(1, m_app.ParseOptions(args)) << m_app.GetError();
    m_dlg = std::make_unique<CDalvano2xDlg>(m_app);
    m_dlg->SetView(&m_view);
    m_dlg->SetAfterDll(true); // no splash pause
    ASSERT_EQ(1, m_dlg->CheckSingleInstance());
    if (init)
    {
        ASSERT_TRUE(m_dlg->OnInitDialog()) << BoxTexts();
    }
}

void MainDialogTest::ConnectTo(const std::string& id)
{
    // An id that no row has leaves the former selection in place.
    for (int row = 0; row < m_view.GetRowCount(); ++row)
        if (m_view.GetRowProviderId(row) == id)
            m_view.SelectRow(row, true);
    // The fake SelectRow only stores the index and notifies nobody, so the selection change is
    // reported by hand before connecting.
    m_dlg->OnSelChange();
    m_dlg->OnConnect();
}

std::string MainDialogTest::ReadInstallFile(const char* name) const
{
    std::string text;
    platform::ReadWholeFile(platform::JoinPath(m_folder, name), text, 1 << 20);
    return text;
}

std::string MainDialogTest::BoxTexts() const
{
    std::string texts;
    // One line for each box shown so far, meant as the message of a failing check.
    for (const auto& q : m_prompter.Questions())
        texts += "[" + q.request.caption + "] " + q.request.text + "\n";
    return texts;
}
} // namespace ui_core_test
