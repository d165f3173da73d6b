/*
 * Tests the pages of the options sheet, and the provider selection and tariff update started from
 * them, against a running main dialog. Each showing builds a HeadlessSheet on the dialog's own
 * sheet, and the test then reads and clicks the controls of one page. Boxes go to the scripted
 * prompter, while sub-dialogs go to RecordingDialogs, which notes the calls. Values are set up
 * before the sheet is shown where a page has to pick them up on activation. A test that swaps the
 * online jobs' parent puts the main dialog back at its end.
 */
#include "MainDialogTestSupport.h"
#include "OptionsTestSupport.h"

#include "config/Registry.h"
#include "connection/ActiveProvider.h"
#include "connection/CostSegment.h"
#include "costs/CostLog.h"
#include "online/DlgDownload.h"
#include "online/DlgProviderCheckResult.h"
#include "online/OnlineJobs.h"
#include "online/OnlineTaskParent.h"
#include "platform/base/DateText.h"
#include "platform/base/DateTime.h"
#include "platform/base/Files.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/ras/testsupport/DialTestSupport.h"
#include "platform/registry/Registry.h"
#include "settings/Settings.h"
#include "tariffs/TarifModel.h"
#include "ui/core/DlgProviderSelect.h"
#include "ui/core/Psh_Sheet.h"

namespace ui_core_test
{
using namespace main_ids;
using platform::PromptAnswer;
using Ids = std::vector<std::string>;

namespace
{
std::string Setting(const char* name)
{
    std::string value;
    // A value that cannot be read gives "(none)", which keeps it apart from a stored blank.
    if (platform::Registry::ReadText(platform::RegRoot::CurrentUser, CRegistry::kUserKeyPath, name,
                                     value) != platform::RegResult::Success)
        return "(none)";
    return value;
}

std::vector<std::string> Rows(const platform::HeadlessDialogView& view, int id)
{
    std::vector<std::string> rows;
    for (int row = 0; row < view.GetRowCount(id); ++row)
        rows.push_back(view.GetRowText(id, row, 0));
    return rows;
}

// The main window as the online tasks see it: the download dialog ends as
// the test says, without a download.
class FakeTaskParent : public COnlineTaskParent
{
  public:
    // The window is only pointed to, not owned, and has to outlive this object.
    explicit FakeTaskParent(platform::Window* window) : m_window(window) {}
    platform::Window* GetWindow() override { return m_window; }
    int RunDownloadDialog(CDlgDownload& dialog) override
    {
        // Notes which kind of download was asked for, so a test can tell a speed test from a
        // tariff update.
        downloads.push_back(dialog.m_bTestMode ? "test" : "tarif");
        return answer;
    }
    void SetConnectionStatus(const std::string& text) override { statuses.push_back(text); }
    void ShowProviderCheckResult(std::unique_ptr<CDlgProviderCheckResult>) override {}

    // Cancel is the default, so a test has to ask for a successful download explicitly.
    int answer = kIdCancel;
    std::vector<std::string> downloads;
    std::vector<std::string> statuses;

  private:
    platform::Window* m_window;
};

// The day of a date, at a time of day.
double At(int year, int month, int day, int hour)
{
    // Dates count in days, so 12 o'clock adds 0.5. Dividing by 24.0 rather than 24 keeps the
    // fraction, which integer division would drop.
    return platform::MakeDate(year, month, day) + hour / 24.0;
}
} // namespace

class OptionsPagesTest : public MainDialogTest
{
  protected:
    // One showing of the sheet on the page, outside the main dialog's command.
    std::unique_ptr<HeadlessSheet> ShowSheet(int startPage)
    {
        // The start page is set before the HeadlessSheet is built, because the tests read that
        // page straight after this returns.
        m_dlg->GetSheet()->SetStartPage(startPage);
        return std::make_unique<HeadlessSheet>(*m_dlg->GetSheet(), &m_dialogs);
    }
    // A cost-log line of a segment of the cents, starting at the date.
    void WriteCost(double start, long cents)
    {
        CCostSegment segment;
        segment.providerId = "id-2";
        segment.providerName = "Sekundenfunk";
        segment.start = start;
        segment.end = start + 60 * kSecond;
        segment.takt = 60;
        segment.price = 1.0f;
        // At price 1.0 one unit is one cent, so 100 units show up as 1.00 EUR. The amount follows
        // the units and not the duration, which is one minute for each entry.
        segment.units = cents;
        ASSERT_TRUE(m_dlg->GetCostLog().WriteEntry(segment));
    }

    RecordingDialogs m_dialogs;
};

TEST_F(OptionsPagesTest, TheCostsPageSumsTheFourPeriodsWithTheWeekFromMonday)
{
    Start();
    WriteCost(At(2025, 12, 29, 10), 100); // Monday of the week before
    WriteCost(At(2026, 1, 3, 10), 20);    // Saturday
    WriteCost(At(2026, 1, 4, 10), 3);     // Sunday
    WriteCost(At(2026, 1, 5, 8), 4);      // Monday
    struct Case
    {
        double now;
        Ids sums; // today, yesterday, this week, this month
    };
    // On Sunday the 4th the week runs from 29 December: 100 + 20 + 3 = 123 cents, more than the
    // month's 20 + 3 = 23, since the week reaches back into the old year. The 4 cents of the 5th
    // are already in the log but count in no sum yet. On Monday the 5th the week starts anew with
    // 4 cents, while the month grows to 27.
    const Case cases[] = {
        {At(2026, 1, 4, 12), {"0.03 EUR", "0.20 EUR", "1.23 EUR", "0.23 EUR"}}, // a Sunday
        {At(2026, 1, 5, 12), {"0.04 EUR", "0.03 EUR", "0.04 EUR", "0.27 EUR"}}, // a Monday
    };
    for (const Case& c : cases)
    {
        // The clock is moved before the sheet is shown, since the page works out its periods when
        // it is activated.
        m_clock.Set(c.now);
        auto sheet = ShowSheet(CPsh_Sheet::kStartKosten);
        platform::HeadlessDialogView& page = sheet->View(CPsh_Sheet::kPageKosten);
        EXPECT_EQ(
            (Ids{page.GetItemText(CPpg_Kosten::kToday), page.GetItemText(CPpg_Kosten::kYesterday),
                 page.GetItemText(CPpg_Kosten::kThisWeek),
                 page.GetItemText(CPpg_Kosten::kThisMonth)}),
            c.sums)
            << platform::ShortDateText(c.now);
        EXPECT_FALSE(page.HasWaitCursor());
    }
    EXPECT_TRUE(m_prompter.Questions().empty()) << BoxTexts();
}

TEST_F(OptionsPagesTest, AnUnreadableCostLogIsToldOnceAtEachActivationAndSumsToNothing)
{
    Start();
    {
        auto sheet = ShowSheet(CPsh_Sheet::kStartKosten);
        EXPECT_EQ(sheet->View(CPsh_Sheet::kPageKosten).GetItemText(CPpg_Kosten::kThisMonth),
                  "0.00 EUR")
            << "no log yet";
    }
    // 0.01 of a day is about 14 minutes, so this readable entry falls on today. The sums of 0.00
    // EUR below therefore show that one bad record voids the good ones too.
    WriteCost(m_clock.Now() - 0.01, 50);
    CCostSegment broken;
    broken.start = m_clock.Now();
    std::string record = CCostLog::ComposeRecord(broken);
    // The record is damaged while it is still plain text and scrambled afterwards, so that
    // unscrambling it yields a field that is no number.
    record.replace(record.find(';') + 1, 1, "x"); // the month of the start
    CCostLog::Scramble(record);
    std::string log;
    ASSERT_TRUE(platform::ReadWholeFile(m_dlg->GetCostLog().GetLogPath(), log));
    // The bad record goes behind the good entry, so the reader meets valid data first.
    ASSERT_TRUE(platform::AtomicReplace(m_dlg->GetCostLog().GetLogPath(), log + record));

    auto sheet = ShowSheet(CPsh_Sheet::kStartKosten);
    platform::HeadlessDialogView& page = sheet->View(CPsh_Sheet::kPageKosten);
    for (int id : {CPpg_Kosten::kToday, CPpg_Kosten::kYesterday, CPpg_Kosten::kThisWeek,
                   CPpg_Kosten::kThisMonth})
        EXPECT_EQ(page.GetItemText(id), "0.00 EUR") << id;
    sheet->Flow().SetActivePage(CPsh_Sheet::kPageStandard);
    // Leaving the page and coming back is the second activation. With the showing above that makes
    // two boxes, and reading the four sums adds none.
    sheet->Flow().SetActivePage(CPsh_Sheet::kPageKosten);
    ASSERT_EQ(m_prompter.Questions().size(), 2u) << BoxTexts();
    EXPECT_EQ(m_prompter.Questions()[1].request.text,
              "Ihre Rechnungsdaten konnten nicht korrekt gelesen werden!");
    EXPECT_EQ(m_prompter.Questions()[1].request.caption, "Dalvano 3.0");
    EXPECT_EQ(m_prompter.Questions()[1].request.icon, platform::PromptIcon::Stop);
}

TEST_F(OptionsPagesTest, TheCostsPageOffersTheFreeMinutesOfProvidersTheUserMayDial)
{
    // Only id-1 may be offered: id-2 has no free minutes, and id-3 has them but demands a
    // registration the user does not have.
    WriteTarif({
        {"id-1", "Minutenwerk", "019301001", "1.5", "60", "10", "<freiminuten>J</freiminuten>"},
        {"id-2", "Sekundenfunk", "019301002", "1.2", "1", "0"},
        {"id-3", "Anmeldefrei", "019301003", "0.9", "60", "0",
         "<freiminuten>J</freiminuten><anmeldepflichtig>J</anmeldepflichtig>"},
    });
    // "1" ticks the sort box when the page opens; the click further down turns it into "0".
    WriteUserValue("RechnungsTyp", "1");
    Start();
    {
        auto sheet = ShowSheet(CPsh_Sheet::kStartKosten);
        platform::HeadlessDialogView& page = sheet->View(CPsh_Sheet::kPageKosten);
        EXPECT_EQ(Rows(page, CPpg_Kosten::kFreeMinutesProvider), Ids{"Minutenwerk"});
        EXPECT_EQ(page.GetToolTip(CPpg_Kosten::kBillToday),
                  "Klicken Sie hier um zur Kostenaufstellung von Heute zu gelangen");
        EXPECT_EQ(page.GetToolTip(CPpg_Kosten::kCustomBill),
                  "Klicken Sie hier um Ihren pers\xF6nlichen Abrechnungszeitraum zu erstellen");
        EXPECT_TRUE(page.IsChecked(CPpg_Kosten::kSortByProvider));
        page.Click(CPpg_Kosten::kFreeMinutes);
        page.Click(CPpg_Kosten::kSortByProvider);
        page.Click(CPpg_Kosten::kCustomBill);
    }
    // The free minutes are opened for the provider listed, id-1. The click on the sort box opens
    // no dialog and so leaves no call.
    EXPECT_EQ(m_dialogs.calls, (Ids{"RunFreeMinutes id-1 []", "RunCustomBill"}));
    EXPECT_EQ(Setting("RechnungsTyp"), "0");

    WriteTarif({{"id-2", "Sekundenfunk", "019301002", "1.2", "1", "0"}});
    // The model loaded the old list at the start, so writing the file is not enough; it has to be
    // read again before the next sheet is shown.
    ASSERT_TRUE(m_dlg->GetTarifModel().ReloadTarif());
    auto sheet = ShowSheet(CPsh_Sheet::kStartKosten);
    platform::HeadlessDialogView& page = sheet->View(CPsh_Sheet::kPageKosten);
    EXPECT_EQ(page.GetRowCount(CPpg_Kosten::kFreeMinutesProvider), 0);
    // With no provider to choose, the button has nothing to act on and is disabled.
    EXPECT_FALSE(page.IsItemEnabled(CPpg_Kosten::kFreeMinutes));
    EXPECT_FALSE(page.IsChecked(CPpg_Kosten::kSortByProvider));
}

TEST(ProviderSelectIds, IdsAreFoundAndRemovedWhole)
{
    struct Case
    {
        const char* text;
        const char* id;
        bool found;
        const char* after;
    };
    // Ids are joined with "<" and must match as a whole: "id-1" is neither found in "id-10" nor in
    // "xid-1". A removal takes one separator along, so "id-1<id-2<id-3" without "id-2" becomes
    // "id-1<id-3", and no separator is left at either end. Without a match the text stays
    // unchanged.
    const Case cases[] = {
        {"id-1<id-2<id-3", "id-2", true, "id-1<id-3"},
        {"id-1<id-2", "id-2", true, "id-1"},
        {"id-2<id-3", "id-2", true, "id-3"},
        {"id-2", "id-2", true, ""},
        {"id-10<id-1", "id-1", true, "id-10"},
        {"id-10<id-100", "id-1", false, "id-10<id-100"},
        {"xid-1", "id-1", false, "xid-1"},
        {"", "id-1", false, ""},
    };
    for (const Case& c : cases)
    {
        std::string text = c.text;
        EXPECT_EQ(CDlgProviderSelect::ContainsId(text, c.id), c.found) << c.text;
        // ContainsId has to run first, because RemoveId changes the text it searches.
        EXPECT_EQ(CDlgProviderSelect::RemoveId(text, c.id), c.found) << c.text;
        EXPECT_EQ(text, c.after) << c.text;
    }
    std::string text;
    // The first id goes into an empty text without a separator; the second one gets it in front.
    CDlgProviderSelect::AppendId(text, "id-1");
    CDlgProviderSelect::AppendId(text, "id-10");
    EXPECT_EQ(text, "id-1<id-10");
}

TEST_F(OptionsPagesTest, TheProviderSelectionMovesProvidersAndCancelPutsTheFilterBack)
{
    WriteTarif({
        {"id-1", "Minutenwerk", "019301001", "1.5", "60", "10"},
        {"id-10", "Sekundenfunk", "019301010", "1.2", "1", "0"},
        {"id-4", "Anmeldenetz", "019301004", "0.9", "60", "0",
         "<anmeldepflichtig>J</anmeldepflichtig>"},
    });
    // Gives the exemption list an entry from the start, so the cancel at the end has something to
    // restore.
    WriteUserValue("NotInFilterProvider", "id-10");
    Start();
    CTarifModel& model = m_dlg->GetTarifModel();
    // Kept to compare with after the dialog, which must filter its own view and not the model's
    // list.
    const size_t providers = model.GetProviderList().size();
    const CTarifSettings::FilterFlags filterBefore = m_dlg->GetSettings().GetFilter();
    // The script is stored now and runs later, inside the click on the page's button. It captures
    // by reference, so the locals above have to be alive at that time.
    m_dialogs.providerSelect = [&](CDlgProviderSelect& dialog, platform::HeadlessDialogView& view)
    {
        using D = CDlgProviderSelect;
        // The lists are in order of name, which makes row 1 "Minutenwerk", that is id-1.
        EXPECT_EQ(Rows(view, D::kShownList), (Ids{"Anmeldenetz", "Minutenwerk", "Sekundenfunk"}));
        // hiding "id-1" leaves the shown "id-10" alone
        view.Pick(D::kShownList, 1);
        view.Click(D::kHide);
        // The change reaches the registry while the dialog is still open, so a cancel has to write
        // the old values back.
        EXPECT_EQ(Setting("FilterProvider"), "id-1");
        EXPECT_EQ(Setting("NotInFilterProvider"), "id-10");
        EXPECT_EQ(Rows(view, D::kHiddenList), Ids{"Minutenwerk"});
        view.DoubleClickRow(D::kHiddenList, 0);
        // An emptied list is stored as a single blank, not as an empty text.
        EXPECT_EQ(Setting("FilterProvider"), " ") << "back as it began";
        // the flag takes out the provider with a registration duty the user lacks
        view.Click(D::kWithoutRegistration);
        EXPECT_EQ(Rows(view, D::kHiddenList), Ids{"Anmeldenetz"});
        view.Pick(D::kHiddenList, 0);
        view.Click(D::kShow);
        // The flag still applies, so showing the provider again adds its id to the exemptions
        // instead of clearing the flag.
        EXPECT_EQ(dialog.GetNotInFilter(), "id-10<id-4");
        EXPECT_EQ(Rows(view, D::kShownList), (Ids{"Anmeldenetz", "Minutenwerk", "Sekundenfunk"}));
        // everything hidden: OK stays, cancel restores
        for (int i = 0; i < 3; ++i)
        {
            // Each hidden row leaves the list and the next one moves up, so row 0 is picked all
            // three times.
            view.Pick(D::kShownList, 0);
            view.Click(D::kHide);
        }
        // Changes a filter flag as well, so the cancel is tested on the flags and not just on the
        // two id lists.
        view.Click(D::kTakt60);
        EXPECT_EQ(view.GetRowCount(D::kShownList), 0);
        m_prompter.Script({PromptAnswer::Ok});
        view.Click(platform::kIdOk);
        // With no provider left, OK shows the box answered above and keeps the dialog open.
        EXPECT_FALSE(view.IsEnded());
        view.Click(platform::kIdCancel);
        EXPECT_EQ(view.GetEndCode(), platform::kIdCancel);
    };
    {
        auto sheet = ShowSheet(CPsh_Sheet::kStartErweitert);
        sheet->View(CPsh_Sheet::kPageErweitert).Click(CPpg_Erweitert::kProviderSelect);
    }
    ASSERT_EQ(m_prompter.Questions().size(), 1u);
    EXPECT_EQ(m_prompter.Questions()[0].request.text,
              "Achtung, Sie haben alle Anbieter ausgeblendet");
    EXPECT_EQ(m_prompter.Questions()[0].request.caption, "Fehler");
    EXPECT_EQ(Setting("NotInFilterProvider"), "id-10");
    EXPECT_EQ(Setting("FilterProvider"), " ");
    EXPECT_EQ(m_dlg->GetSettings().GetFilter(), filterBefore);

    // The model's provider list still holds every provider: the ranking's
    // clicks and the costs page go on working after the dialog.
    EXPECT_EQ(model.GetProviderList().size(), providers);
    m_dlg->RefreshRanking(false, false);
    m_view.SelectRow(1, true);
    m_dlg->OnSelChange();
    // Selecting a ranking row must still lead to the provider of the same id in the model.
    EXPECT_EQ(m_dlg->GetController()->GetProvider()->GetId(), m_view.GetRowProviderId(1));
}

TEST_F(OptionsPagesTest, TheTariffUpdateConnectsOnlyWhenAskedAndHangsUpAfterwards)
{
    WriteUserValue("UpdateFrequence", "1");
    Start();
    FakeTaskParent parent(m_dlg.get());
    // This parent is a local while the sheet lives on with the main dialog, so the dialog is bound
    // again at the end.
    m_dlg->GetSheet()->GetOnlineJobs()->SetParent(&parent);
    CSettings& settings = m_dlg->GetSettings();
    auto sheet = ShowSheet(CPsh_Sheet::kStartStandard);
    platform::HeadlessDialogView& page = sheet->View(CPsh_Sheet::kPageStandard);
    ASSERT_TRUE(page.IsItemEnabled(CPpg_Optionen::kUpdateNow));

    m_prompter.Script({PromptAnswer::No});
    // Written after the page is already showing, so the new date can appear only if the click
    // refreshes the page, even though the answer is "Nein".
    WriteUserValue("CurrentDialer", "2006-01-02");
    page.Click(CPpg_Optionen::kUpdateNow);
    EXPECT_TRUE(parent.downloads.empty());
    EXPECT_TRUE(dialtest::JournalNumbers("dial").empty());
    EXPECT_EQ(page.GetItemText(CPpg_Optionen::kProgramDate), "02.01.2006") << "refreshed";

    m_prompter.Script({PromptAnswer::Yes});
    parent.answer = COnlineTaskParent::kIdOk;
    // The fake downloads nothing, so the tip and the date that a real download would bring are put
    // into the settings by hand.
    settings.SetTarifUpdateTip("Neue Tarife sind da.");
    settings.SetTarifDate("02.02.2026");
    page.Click(CPpg_Optionen::kUpdateNow);
    // The count includes the box answered with "Nein" before.
    ASSERT_EQ(m_prompter.Questions().size(), 2u) << BoxTexts();
    EXPECT_EQ(m_prompter.Questions()[1].request.text,
              "Sie sind aktuell nicht mit dem Internet verbunden!\nSoll der Dalvano sie f\xFCr "
              "den Zeitraum der\nTarifaktualisierung automatisch verbinden ?");
    // id-4 is cheaper at 0.9 but needs a registration; among the others id-2 has the lowest price,
    // 1.2, and this is its number.
    EXPECT_EQ(dialtest::JournalNumbers("dial"), Ids{"019301002"}) << "the first usable provider";
    EXPECT_EQ(parent.downloads, Ids{"tarif"});
    EXPECT_EQ(m_dialogs.calls, Ids{"ShowRichInfo 0 Neue Tarife sind da."});
    EXPECT_EQ(Setting("CurrentTarif"), "02.02.2026");
    // The connection was made for the job alone, so it must be gone once the update is done, and
    // the job mark with it.
    EXPECT_FALSE(m_dlg->GetController()->IsConnected());
    EXPECT_FALSE(m_dlg->GetController()->IsJobConnection());
    m_dlg->GetSheet()->GetOnlineJobs()->SetParent(m_dlg.get());
}

TEST_F(OptionsPagesTest, TheTariffUpdateButtonAlwaysOffersTheUpdateOrDoesNothing)
{
    WriteUserValue("UpdateFrequence", "1");
    Start();
    auto sheet = ShowSheet(CPsh_Sheet::kStartStandard);
    platform::HeadlessDialogView& page = sheet->View(CPsh_Sheet::kPageStandard);
    // as the program makes the sheet: its download window is the main dialog
    m_prompter.Script({PromptAnswer::No});
    page.Click(CPpg_Optionen::kUpdateNow);
    ASSERT_EQ(m_prompter.Questions().size(), 1u) << BoxTexts();
    EXPECT_EQ(m_prompter.Questions()[0].request.text,
              "Sie sind aktuell nicht mit dem Internet verbunden!\nSoll der Dalvano sie f\xFCr "
              "den Zeitraum der\nTarifaktualisierung automatisch verbinden ?");
    // a sheet without it shows no box that the update is missing, and dials nothing
    m_dlg->GetSheet()->GetOnlineJobs()->SetParent(nullptr);
    page.Click(CPpg_Optionen::kUpdateNow);
    // Still the one box from the first click: without a parent the button asks nothing.
    EXPECT_EQ(m_prompter.Questions().size(), 1u) << BoxTexts();
    EXPECT_TRUE(dialtest::JournalNumbers("dial").empty());
    // Binds the main dialog again, as it was before the test took it away.
    m_dlg->GetSheet()->GetOnlineJobs()->SetParent(m_dlg.get());
}

} // namespace ui_core_test
