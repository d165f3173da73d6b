/*
 * Checks the stored list of provider speed measurements, from its bytes up to the window that
 * shows it. The first tests compare the archive format with a file built by hand and feed the
 * reader damaged ones. The fixture tests construct result dialogs, which record a measurement when
 * given an id and a speed and otherwise show what is stored, so the file on disk carries state
 * from one dialog to the next. The last tests run a whole provider test against a local nginx.
 */
#include "OnlineTestSupport.h"

#include "online/ProviderCheckData.h"
#include "online/TarifUpdateTask.h"
#include "platform/base/DateText.h"
#include "platform/testsupport/Bytes.h"

#include <cstring>

using online_test::OnlineTest;
using online_test::Scrambled;
using online_test::TarifXml;
using List = CProviderCheckData::List;
using Texts = CProviderCheckResultView::Texts;
using platform::test::Bytes;

namespace
{

std::string DoubleBytes(double value)
{
    std::string s(8, '\0');
    std::memcpy(s.data(), &value, 8); // the machine is little-endian, as the file
    return s;
}

// The file as the class library writes it, by hand.
std::string HandMadeFile()
{
    const double date = platform::MakeDate(2026, 3, 14, 10, 30, 0);
    // An element is id, speed, a four-byte status and the eight-byte date, and a text is preceded
    // by its length, as in 4 before "id-7". The class name, 18 characters long, is spelled out
    // just once: the second element refers back to it with 0x8001, low byte first, where the top
    // bit marks a class and the 1 is its number. Status 0 reads as kDateValid, 2 as kDateNull.
    return Bytes({2, 0}) +                                           // two elements
           Bytes({0xFF, 0xFF, 2, 0, 18, 0}) + "CProviderCheckData" + // new class, schema 2
           Bytes({4}) + "id-7" + Bytes({5}) + "4,127" + Bytes({0, 0, 0, 0}) + DoubleBytes(date) +
           Bytes({0x01, 0x80}) + // class number 1
           Bytes({5}) + "id-12" + Bytes({6}) + "14,648" + Bytes({2, 0, 0, 0}) + DoubleBytes(0.0);
}

TEST(ProviderCheckDataTest, ReadsAndWritesTheArchiveByteForByte)
{
    List list;
    ASSERT_TRUE(CProviderCheckData::ReadList(HandMadeFile(), list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].m_strProviderId, "id-7");
    EXPECT_EQ(list[0].m_strSpeed, "4,127");
    EXPECT_EQ(list[0].m_nDateStatus, CProviderCheckData::kDateValid);
    EXPECT_EQ(list[0].m_date, platform::MakeDate(2026, 3, 14, 10, 30, 0));
    EXPECT_EQ(list[1].m_nDateStatus, CProviderCheckData::kDateNull);
    EXPECT_DOUBLE_EQ(list[1].SpeedValue(), 14.648);
    EXPECT_TRUE(CProviderCheckData::WriteList(list) == HandMadeFile());
    EXPECT_EQ(CProviderCheckData::WriteList({}), Bytes({0, 0}));
}

// A length takes one byte up to 254. From 255 on a 0xFF comes first and two bytes follow; from
// 65534 on 0xFF and 0xFFFF come first and four bytes follow. 70000 is 0x11170, hence 0x70, 0x11,
// 1, 0. The other lengths are the neighbours on each side of a switch.
TEST(ProviderCheckDataTest, TextLengthsAndTheirEscapes)
{
    const struct
    {
        size_t length;
        std::string prefix;
    } cases[] = {
        {0, Bytes({0})},
        {254, Bytes({254})},
        {255, Bytes({0xFF, 255, 0})},
        {65533, Bytes({0xFF, 0xFD, 0xFF})},
        {65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0, 0})},
        {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 1, 0})},
    };
    for (const auto& c : cases)
    {
        const std::string id(c.length, 'i');
        const std::string file = CProviderCheckData::WriteList({{1.5, "3,000", id}});
        const size_t at = 2 + 24; // count and class of the first element
        EXPECT_TRUE(file.compare(at, c.prefix.size(), c.prefix) == 0) << c.length;
        List back;
        ASSERT_TRUE(CProviderCheckData::ReadList(file, back)) << c.length;
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].m_strProviderId.size(), c.length);
        EXPECT_TRUE(CProviderCheckData::WriteList(back) == file) << c.length;
    }
}

TEST(ProviderCheckDataTest, DamagedFilesReadAsEmptyWithinTheirBytes)
{
    const std::string good = HandMadeFile();
    std::string otherClass = good;
    // Before the class name lie 2 bytes of count, 2 of new-class mark, 2 of schema and 2 of name
    // length, so offset 8 is its first letter and offset 4 the low byte of the schema.
    otherClass[8] = 'X'; // "XProviderCheckData"
    std::string otherSchema = good;
    otherSchema[4] = 3;
    // The second case claims 0xFFF0, or 65520, elements in 76 bytes, and the last a class name of
    // 32767 characters with 20 present. In the fifth, 0x0001 lacks the top bit of a class
    // reference and so points to an object.
    const std::string cases[] = {
        Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), // four billion elements in six bytes
        Bytes({0xF0, 0xFF}) + good.substr(2),        // more elements than bytes
        otherClass,
        otherSchema,
        Bytes({1, 0, 0x01, 0x00}) + good.substr(2 + 24), // a reference to an object never read
        Bytes({1, 0, 0xFF, 0xFF, 2, 0, 0xFF, 0x7F}) + std::string(20, 'x'), // a name past the end
    };
    for (const std::string& data : cases)
    {
        // Starts with an element in the list, to show that a failed read also clears what the
        // caller had there.
        List list{{1.0, "1,000", "id-1"}};
        EXPECT_FALSE(CProviderCheckData::ReadList(data, list));
        EXPECT_TRUE(list.empty());
    }
    // Even where the first element is complete, as with a cut at 49, it must not be handed out: a
    // read gives the whole list or an empty one.
    for (size_t cut = 1; cut < good.size(); ++cut)
    {
        List list;
        EXPECT_FALSE(CProviderCheckData::ReadList(good.substr(0, cut), list)) << cut;
        EXPECT_TRUE(list.empty()) << cut;
    }
}

class ProviderCheckTest : public OnlineTest
{
  protected:
    std::string ResultFile() const { return InstallFile(CProviderCheckData::kFileName); }
    // EXPECT and not ASSERT, because a fatal gtest assertion can only stand in a function that
    // returns void.
    List Stored() const
    {
        List list;
        EXPECT_TRUE(CProviderCheckData::LoadFile(ResultFile(), list));
        return list;
    }
    // Construction alone does the recording: the dialog puts the measurement in the list and saves
    // the file without a view or a call to OnInitDialog, so callers may drop the returned object.
    CDlgProviderCheckResult Measure(const std::string& id, const std::string& speed)
    {
        return CDlgProviderCheckResult(&m_controller, id, speed, &m_mainDialog);
    }
};

TEST_F(ProviderCheckTest, MeasurementsAreRecordedSortedAndSaved)
{
    LoadTarif({1, 2, 3});
    Measure("id-1", "4,000");
    Measure("id-2", "9,500");
    Measure("id-3", "0,750");
    // The hour shows that the second measurement replaces the date along with the speed. It also
    // lifts id-1 from second place, with 4,000 behind 9,500, to first with 12,250.
    m_clock.AdvanceSeconds(3600);
    auto again = Measure("id-1", "12,250"); // the same provider keeps one element
    EXPECT_EQ(again.GetCurrentId(), "id-1");
    const List stored = Stored();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].m_strProviderId, "id-1");
    EXPECT_EQ(stored[0].m_strSpeed, "12,250");
    EXPECT_EQ(stored[0].m_date, platform::MakeDate(2026, 3, 14, 11, 30, 0));
    EXPECT_EQ(stored[1].m_strProviderId, "id-2");
    EXPECT_EQ(stored[2].m_strProviderId, "id-3");
}

TEST_F(ProviderCheckTest, DamagedFileStartsEmptyAndIsReplacedByTheNextMeasurement)
{
    LoadTarif({1});
    ASSERT_TRUE(platform::AtomicReplace(ResultFile(), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})));
    CDlgProviderCheckResult shown(&m_controller, "", "", &m_mainDialog);
    EXPECT_TRUE(shown.GetResults().empty());
    Measure("id-1", "3,000");
    ASSERT_EQ(Stored().size(), 1u);
}

// As text "9,000" would come before "10,500". The equal speeds "10,500" and "10,5" keep their
// order, b before d, and a text that is no number goes to the end, after 2.
TEST_F(ProviderCheckTest, SortsFastestFirstByNumber)
{
    List list{
        {0, "9,000", "a"}, {0, "10,500", "b"}, {0, "kaputt", "c"}, {0, "10,5", "d"}, {0, "2", "e"}};
    CDlgProviderCheckResult::SortBySpeed(list);
    std::string order;
    for (const auto& d : list)
        order += d.m_strProviderId;
    EXPECT_EQ(order, "bdaec");
}

// MakeRows keeps the order it is given and does not sort: id-5 with 0,000 stays ahead of the 1,000
// rows. In the first column F marks free minutes, R a required registration that is done, A one
// that is still open. A result whose provider is gone gets no row and uses up no place.
TEST_F(ProviderCheckTest, RowsWithPlacesMarksSpeedsAndDates)
{
    LoadTarif({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    m_model.FindProvider("id-1")->SetHasFreeMinutes(true);
    m_model.FindProvider("id-2")->SetRegistrationRequired(true);
    m_model.FindProvider("id-2")->SetRegistered(true);
    m_model.FindProvider("id-3")->SetRegistrationRequired(true);
    const double date = platform::MakeDate(2026, 3, 1, 9, 5, 0);
    List results{{date, "18,311", "id-1"}, {date, "5,000", "id-2"}, {date, "5,000", "id-99"},
                 {date, "5,000", "id-3"},  {date, "4.5", "id-4"},   {date, "0,000", "id-5"}};
    results[5].m_nDateStatus = CProviderCheckData::kDateInvalid;
    for (int id = 6; id <= 11; ++id)
        results.emplace_back(date, "1,000", "id-" + std::to_string(id));
    std::string current;
    int currentRow = -2;
    const auto rows = CDlgProviderCheckResult::MakeRows(results, m_model, current, currentRow);
    ASSERT_EQ(rows.size(), 11u); // id-99 is no longer in the tariff data
    const std::string when = platform::DateTimeText(date);
    EXPECT_EQ(when, "01.03.2026 09:05");
    EXPECT_EQ(rows[0], (Texts{"F_", " 1. Anbieter 1", "Fehler", when})); // at the cap
    EXPECT_EQ(rows[1], (Texts{"_R", " 2. Anbieter 2", "5,000", when}));
    EXPECT_EQ(rows[2], (Texts{"_A", " 2. Anbieter 3", "5,000", when})); // ties share a place
    // After two rows at place 2 comes place 4, the number of rows before it plus one. A speed
    // stored with a point is shown with a comma.
    EXPECT_EQ(rows[3], (Texts{"__", " 4. Anbieter 4", "4,5", when}));
    EXPECT_EQ(rows[4], (Texts{"__", " 5. Anbieter 5", "Fehler", ""}));
    EXPECT_EQ(rows[5][1], " 6. Anbieter 6");
    EXPECT_EQ(rows[10][1], " 6. Anbieter 11");
    EXPECT_EQ(current, "id-1"); // nothing asked for: the first row shown
    EXPECT_EQ(currentRow, 0);

    current = "id-3";
    CDlgProviderCheckResult::MakeRows(results, m_model, current, currentRow);
    // Row 2 although id-3 is the fourth result, because the index counts rows and id-99 has none.
    // Asking for id-99 itself gives -1.
    EXPECT_EQ(currentRow, 2);
    current = "id-99";
    CDlgProviderCheckResult::MakeRows(results, m_model, current, currentRow);
    EXPECT_EQ(currentRow, -1);

    List many;
    for (int id = 1; id <= 10; ++id)
        many.emplace_back(date, std::to_string(20 - id) + ",000", "id-" + std::to_string(id));
    current.clear();
    EXPECT_EQ(CDlgProviderCheckResult::MakeRows(many, m_model, current, currentRow)[9][1],
              "10. Anbieter 10");
    current.clear();
    EXPECT_EQ(CDlgProviderCheckResult::MakeRows({}, m_model, current, currentRow),
              (std::vector<Texts>{{"", "es liegen noch keine Informationen vor", "", ""}}));
}

// Stands in for the real window and keeps what the dialog sends it. Its rectangle starts at 50 x
// 50, below the dialog's minimum, and its list is 20 narrower than the window, hence 387 for a
// width of 407.
class RecordingResultView : public CProviderCheckResultView
{
  public:
    void SetColumns(const Texts& h, const Widths& w) override
    {
        headers = h;
        widths = w;
    }
    void SetColumnWidths(const Widths& w) override { widths = w; }
    void AddRow(const Texts& texts) override { rows.push_back(texts); }
    void ShowRow(int row) override { shownRow = row; }
    CSettings::Rect GetWindowRect() override { return rect; }
    void SetWindowRect(const CSettings::Rect& r) override { rect = r; }
    void SetWindowSize(int w, int h) override
    {
        rect.right = rect.left + w;
        rect.bottom = rect.top + h;
    }
    int GetListClientWidth() override { return rect.right - rect.left - 20; }
    void ShowRichHelp(const std::string& text) override { help = text; }

    Texts headers;
    Widths widths{};
    std::vector<Texts> rows;
    int shownRow = -1;
    CSettings::Rect rect{100, 100, 150, 150};
    std::string help;
};

TEST_F(ProviderCheckTest, WindowSizeColumnsAndClose)
{
    LoadTarif({1, 2});
    Measure("id-1", "3,000");
    m_controller.provider = m_model.FindProvider("id-2");
    Measure("id-2", "2,000");
    CDlgProviderCheckResult window(&m_controller, "", "", &m_mainDialog);
    EXPECT_EQ(window.GetCurrentId(), "id-2"); // the connected provider
    RecordingResultView view;
    window.OnInitDialog(&view);
    EXPECT_TRUE(window.GetResults().empty()); // the rows hold it now; the file is the store
    EXPECT_EQ(view.rect, (CSettings::Rect{100, 100, 507, 450})); // 407 x 350 where it was
    EXPECT_EQ(view.headers, (Texts{"", "Anbieter", "kbyte/s", "Datum"}));
    EXPECT_EQ(view.widths, CDlgProviderCheckResult::ColumnWidths(387));
    // The four widths fill the list exactly: 25 + 185 + 60 + 102 = 372.
    EXPECT_EQ(CDlgProviderCheckResult::ColumnWidths(372),
              (CProviderCheckResultView::Widths{25, 185, 60, 102}));
    ASSERT_EQ(view.rows.size(), 2u);
    EXPECT_EQ(view.shownRow, 1);

    window.OnSize(300, 500); // too narrow: enlarged
    EXPECT_EQ(view.rect.right - view.rect.left, 407);
    EXPECT_EQ(view.rect.bottom - view.rect.top, 500);
    // The rectangle changes first, as when a user drags the border, and OnSize then reports it:
    // 754 - 10 is 744, which leaves 724 for the list.
    view.rect = {10, 20, 754, 520};
    window.OnSize(744, 500);
    EXPECT_EQ(view.widths, CDlgProviderCheckResult::ColumnWidths(724));

    window.OnOK();
    EXPECT_EQ(m_settings->GetProviderGroesse(), (CSettings::Rect{10, 20, 754, 520}));
    // The close message reaches the main dialog through the message loop, which has to run before
    // it is counted.
    m_loop.PumpPending();
    EXPECT_EQ(m_mainDialog.closedMessages, 1);

    // the next window opens where this one closed
    CDlgProviderCheckResult next(&m_controller, "", "", &m_mainDialog);
    RecordingResultView nextView;
    next.OnInitDialog(&nextView);
    EXPECT_EQ(nextView.rect, (CSettings::Rect{10, 20, 754, 520}));
}

class ProviderTestRunTest : public ProviderCheckTest
{
  protected:
    ProviderTestRunTest() : m_task(&m_controller) {}
    bool Start()
    {
        if (!StartNginx())
            return false;
        LoadTarif({1, 2});
        m_controller.provider = m_model.FindProvider("id-2");
        m_session.provider = m_controller.provider;
        m_settings->SetTarifUrl(m_nginx.HttpsUrl("/tarif.dat"));
        m_settings->SetTarifDate("14.03.2026 08:00:00");
        // Older than the server date of 14 March set above, so the download counts as new data.
        m_settings->SetCurrentTarif("01.03.2026 08:00:00");
        return true;
    }
    CTarifUpdateTask m_task;
};

TEST_F(ProviderTestRunTest, MeasuresShowsAndInstallsNewData)
{
    if (!Start())
        return;
    Publish("tarif.dat", Scrambled(TarifXml({1, 2, 3}, "14.03.2026", 40000)));
    // True means that new tariff data was installed, not merely that a speed was measured: the
    // second run below also opens its window but returns false, because the server's date is by
    // then the installed one.
    EXPECT_TRUE(m_task.RunProviderTest(&m_mainDialog, m_controller.provider));
    EXPECT_EQ(m_mainDialog.statuses,
              (std::vector<std::string>{"Starte Anbieter-Test...", "Anbieter-Test l\xE4uft...",
                                        "Anbieter-Test beendet"}));
    EXPECT_EQ(m_settings->GetCheckTarif(), "14.03.2026");
    EXPECT_EQ(m_settings->GetCurrentTarif(), "14.03.2026 08:00:00");
    EXPECT_TRUE(m_prompter.Questions().empty()); // test mode asks nothing
    ASSERT_EQ(m_mainDialog.resultWindowsShown, 1);
    EXPECT_EQ(m_mainDialog.resultWindow->GetCurrentId(), "id-2");
    const List stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].m_strProviderId, "id-2");
    // the fake clock stood still during the download
    EXPECT_EQ(stored[0].m_strSpeed, "18,311");

    // the same server date again: measured, nothing new (the reload made
    // new records; the controller follows its provider by id)
    m_controller.provider = m_model.FindProvider("id-2");
    EXPECT_FALSE(m_task.RunProviderTest(&m_mainDialog, m_controller.provider));
    EXPECT_EQ(m_mainDialog.resultWindowsShown, 2);
}

TEST_F(ProviderTestRunTest, NoConnectionOrNoMeasurementShowsNoResults)
{
    if (!Start())
        return;
    m_controller.connected = false;
    EXPECT_FALSE(m_task.RunProviderTest(&m_mainDialog, m_controller.provider));
    EXPECT_EQ(m_mainDialog.statuses.back(), "Anbieter-Test l\xE4uft...");
    EXPECT_TRUE(m_mainDialog.views.empty());

    m_controller.connected = true;
    Publish("tarif.dat", "too small");
    m_prompter.Script({platform::PromptAnswer::Ok});
    EXPECT_FALSE(m_task.RunProviderTest(&m_mainDialog, m_controller.provider));
    EXPECT_EQ(m_mainDialog.resultWindowsShown, 0);
    EXPECT_FALSE(platform::FileExists(ResultFile()));
    EXPECT_EQ(m_settings->GetCurrentTarif(), "01.03.2026 08:00:00");
}
} // namespace
