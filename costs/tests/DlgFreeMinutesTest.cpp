/*
 * Checks the dialog that edits the used hours, minutes and calls of a provider and its reset day.
 * The fixture loads a small tariff file into the model; Store puts counters into the model's
 * protocol store, Open points the dialog at a provider and fills a fresh view from them, and OnOK
 * reads the fields back and saves. Store has to come before Open for the counters to appear.
 * Results are checked in the model and, through Saved, in the file as a new store reads it.
 */
#include "CostLogTestSupport.h"

#include "costs/DlgFreeMinutes.h"
#include "platform/loop/ScriptedPrompter.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifScramble.h"
#include "tariffs/TarifSessionLink.h"

#include <map>
#include <set>
#include <tuple>

using costlog_test::CostLogTest;
using platform::PromptAnswer;
using Id = CDlgFreeMinutes::ControlId;

namespace
{
class FakeView : public CDlgFreeMinutes::View
{
  public:
    std::string GetFieldText(int id) override { return texts[id]; }
    void SetFieldText(int id, const std::string& text) override { texts[id] = text; }
    void SetSpinRange(int spinId, int editId, int lower, int upper) override
    {
        spins[spinId] = {editId, lower, upper};
    }
    // Only hidden controls are remembered, so an empty set means that everything is visible.
    void ShowControl(int id, bool show) override
    {
        if (show)
            hidden.erase(id);
        else
            hidden.insert(id);
    }
    void FocusField(int id) override { focused = id; }
    void ShowRichInfo(const std::string& text, bool helpMode) override
    {
        richInfo = text;
        richHelpMode = helpMode;
    }

    std::map<int, std::string> texts;
    std::map<int, std::tuple<int, int, int>> spins;
    std::set<int> hidden;
    int focused = 0;
    std::string richInfo;
    bool richHelpMode = false;
};

// A session link without a provider, for tests that need a loaded model but no connection; a
// provider set on it is ignored.
class NoSession : public CTarifSessionLink
{
  public:
    CTarifProvider* GetProvider() const override { return nullptr; }
    void SetProvider(CTarifProvider*) override {}
};

// "id-1" counts calls, "id-2" only online minutes.
constexpr const char* kTarif =
    "<Providerliste>"
    "<Provider id=\"id-1\"><name>Anrufe</name><freiminuten>J</freiminuten>"
    "<set k0=\"preis\" v0=\"1\"/><rule><gt a=\"anrufe.monat\" b=\"5\"/>"
    "<set k0=\"preis\" v0=\"2\"/></rule></Provider>"
    "<Provider id=\"id-2\"><name>Minuten</name><freiminuten>J</freiminuten>"
    "<set k0=\"preis\" v0=\"1\"/></Provider>"
    "</Providerliste>";

class FreeMinutesTest : public CostLogTest
{
  protected:
    void SetUp() override
    {
        CostLogTest::SetUp();
        std::string tarif = kTarif;
        // Scrambles the text in place before it is written, the form in which the model reads
        // tarif.dat.
        ScrambleTarif(tarif);
        ASSERT_TRUE(platform::AtomicReplace(m_folder + "/tarif.dat", tarif));
        ASSERT_TRUE(platform::AtomicReplace(m_folder + "/Feiertags.dat", "<f/>"));
        m_model.Load(m_settings.get(), &m_session);
        // Stops here if the tariff was not read, rather than letting later checks fail for a
        // reason hard to see.
        ASSERT_NE(m_model.FindProvider("id-2"), nullptr);
        m_dialog.SetView(&m_view);
        m_dialog.SetConnection(&m_model, true);
    }
    void Open(const std::string& id)
    {
        m_dialog.SetProviderId(id);
        // Assigns a new state to the same object, so the pointer given to the dialog in SetUp
        // stays valid while texts, hidden controls and focus start afresh.
        m_view = FakeView();
        m_dialog.OnInitDialog();
    }
    void Store(const std::string& id, int minutes, int resetDay, int calls)
    {
        CTarifProtocol record;
        record.SetOnlineMinutes(minutes);
        record.SetResetDay(resetDay);
        record.SetCalls(calls);
        // A date other than zero lets the tests see that OnOK clears it.
        record.SetPeriodDate(platform::MakeDate(2005, 4, 1));
        // Adding also writes free.log, since the model was loaded with settings. The test of wrong
        // fields depends on it: there no OnOK succeeds, and the record is still found on disk.
        m_model.GetProtocolStore().Add(id, record);
    }
    const CTarifProtocol* Saved(const std::string& id)
    {
        // what "free.log" holds, as the next start reads it
        CTarifProtocolStore store;
        store.SetSettings(m_settings.get());
        store.Load(&m_model, std::string());
        CTarifProtocol* record = nullptr;
        if (!store.Lookup(id, record))
            return nullptr;
        // The record belongs to the local store, which ends with this method, so it is copied to a
        // member. The pointer returned stays usable, but the next call overwrites what it shows.
        m_saved = *record;
        return &m_saved;
    }

    NoSession m_session;
    CTarifModel m_model;
    FakeView m_view;
    CDlgFreeMinutes m_dialog;
    platform::ScriptedPrompter m_prompter;
    CTarifProtocol m_saved;
};
} // namespace

TEST_F(FreeMinutesTest, OpensWithTheStoredCounters)
{
    // 135 minutes are shown as 2 hours and 15 minutes, and OnOK has to put them together again as
    // 2 * 60 + 15.
    Store("id-2", 135, 15, 3);
    Open("id-2");
    EXPECT_EQ(m_view.texts[Id::kHours], "2");
    EXPECT_EQ(m_view.texts[Id::kMinutes], "15");
    EXPECT_EQ(m_view.texts[Id::kResetDay], "15");
    EXPECT_EQ(m_view.texts[Id::kCalls], "3");
    EXPECT_EQ(m_view.spins[Id::kHoursSpin], std::tuple(int(Id::kHours), 0, 750));
    EXPECT_EQ(m_view.spins[Id::kMinutesSpin], std::tuple(int(Id::kMinutes), 0, 59));
    EXPECT_EQ(m_view.spins[Id::kResetDaySpin], std::tuple(int(Id::kResetDay), 1, 31));
    EXPECT_EQ(m_view.spins[Id::kCallsSpin], std::tuple(int(Id::kCalls), 0, 999999));
    // Only "id-1" has a rule that asks for anrufe.monat, so for "id-2" the label, field and spin
    // for calls disappear together.
    EXPECT_EQ(m_view.hidden, (std::set<int>{Id::kCallsLabel, Id::kCalls, Id::kCallsSpin}))
        << "the provider does not count calls";

    EXPECT_TRUE(m_dialog.OnOK());
    const CTarifProtocol* saved = Saved("id-2");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetOnlineMinutes(), 135);
    EXPECT_EQ(saved->GetResetDay(), 15);
    EXPECT_EQ(saved->GetCalls(), 3) << "the hidden field keeps its value";
    EXPECT_EQ(saved->GetPeriodDate(), 0.0) << "the period starts anew";
    EXPECT_TRUE(m_prompter.Questions().empty());
}

TEST_F(FreeMinutesTest, ANewProviderStartsFromZeroAndDayOne)
{
    // Nothing was stored for this provider, so the dialog shows its defaults. The reset day starts
    // at 1, the lowest value its range allows.
    Open("id-1");
    EXPECT_EQ(m_view.texts[Id::kHours], "0");
    EXPECT_EQ(m_view.texts[Id::kMinutes], "0");
    EXPECT_EQ(m_view.texts[Id::kResetDay], "1");
    EXPECT_EQ(m_view.texts[Id::kCalls], "0");
    EXPECT_TRUE(m_view.hidden.empty()) << "it counts calls";

    m_view.texts[Id::kHours] = "800"; // typed: only the spin stops at 750
    // Blanks around a number and a leading plus sign are accepted. Together with the 800 hours
    // this gives 48007 minutes.
    m_view.texts[Id::kMinutes] = " 7 ";
    m_view.texts[Id::kCalls] = "+12";
    m_view.texts[Id::kResetDay] = "31";
    EXPECT_TRUE(m_dialog.OnOK());
    const CTarifProtocol* saved = Saved("id-1");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetOnlineMinutes(), 800 * 60 + 7);
    EXPECT_EQ(saved->GetCalls(), 12);
    EXPECT_EQ(saved->GetResetDay(), 31);
}

TEST_F(FreeMinutesTest, WrongFieldsAreToldAndFocused)
{
    // Negative values are told in the order minutes, hours, calls, not in the order of the fields:
    // with all three negative the minutes come first, and the hours only once the minutes are
    // right. A number too large for an int counts as not whole, while a reset day outside 1 to 31
    // has a message of its own.
    const struct
    {
        const char* hours;
        const char* minutes;
        const char* day;
        const char* calls;
        const char* text;
        int field;
    } cases[] = {
        {"1", "abc", "1", "0", "Geben Sie bitte eine ganze Zahl ein.", Id::kMinutes},
        {"1", "", "1", "0", "Geben Sie bitte eine ganze Zahl ein.", Id::kMinutes},
        {"1", "2", "1.5", "0", "Geben Sie bitte eine ganze Zahl ein.", Id::kResetDay},
        {"1", "2", "0", "0", "Geben Sie bitte eine ganze Zahl zwischen 1 und 31 ein.",
         Id::kResetDay},
        {"1", "2", "32", "0", "Geben Sie bitte eine ganze Zahl zwischen 1 und 31 ein.",
         Id::kResetDay},
        {"1", "2", "1", "99999999999", "Geben Sie bitte eine ganze Zahl ein.", Id::kCalls},
        {"x", "2", "1", "0", "Geben Sie bitte eine ganze Zahl ein.", Id::kHours},
        {"-1", "-2", "1", "-3", "Verbrauchte Freiminuten d\xFCrfen nicht negativ sein.",
         Id::kMinutes},
        {"-1", "2", "1", "-3", "Verbrauchte Freistunden d\xFCrfen nicht negativ sein.", Id::kHours},
        {"1", "2", "1", "-3", "Aufgebaute Verbindungen d\xFCrfen nicht negativ sein.", Id::kCalls},
    };
    Store("id-1", 61, 1, 1);
    for (const auto& c : cases)
    {
        // Opening again restores the stored values and clears the focus, so the focused field
        // checked below comes from this case.
        Open("id-1");
        m_view.texts[Id::kHours] = c.hours;
        m_view.texts[Id::kMinutes] = c.minutes;
        m_view.texts[Id::kResetDay] = c.day;
        m_view.texts[Id::kCalls] = c.calls;
        m_prompter.Script({PromptAnswer::Ok});
        EXPECT_FALSE(m_dialog.OnOK()) << c.text;
        const auto questions = m_prompter.Questions();
        ASSERT_FALSE(questions.empty());
        EXPECT_EQ(questions.back().request.text, c.text);
        EXPECT_EQ(questions.back().request.caption, "Dalvano 3.0");
        EXPECT_EQ(questions.back().request.icon, platform::PromptIcon::Warning);
        EXPECT_EQ(m_view.focused, c.field) << c.text;
    }
    // Only Store has written the file, so the 61 minutes show that none of the refused inputs
    // reached it.
    const CTarifProtocol* saved = Saved("id-1");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetOnlineMinutes(), 61) << "nothing saved";
}

TEST_F(FreeMinutesTest, SavingResetsTheCountersButKeepsTheRegistration)
{
    Store("id-2", 500, 1, 9);
    CTarifProvider* provider = m_model.FindProvider("id-2");
    const double registered = platform::MakeDate(2005, 3, 7);
    // The provider carries counters of its own besides the stored record. OnOK sets these to zero
    // and leaves the registration date alone, while the typed 30 minutes go into the record.
    provider->SetRegistrationDate(registered);
    provider->SetOnlineMinutes(500);
    provider->SetCalls(9);
    Open("id-2");
    m_view.texts[Id::kHours] = "0";
    m_view.texts[Id::kMinutes] = "30";
    EXPECT_TRUE(m_dialog.OnOK());
    EXPECT_EQ(provider->GetRegistrationDate(), registered);
    EXPECT_EQ(provider->GetOnlineMinutes(), 0) << "the next ranking copies the new record";
    EXPECT_EQ(provider->GetCalls(), 0);
    CTarifProtocol* record = nullptr;
    ASSERT_TRUE(m_model.GetProtocolStore().Lookup("id-2", record));
    EXPECT_EQ(record->GetOnlineMinutes(), 30);
    EXPECT_EQ(record->GetPeriodDate(), 0.0);
}

TEST_F(FreeMinutesTest, HelpOpensTheTopicOrShowsTheTextWithoutController)
{
    ASSERT_TRUE(platform::MakeDirectories(m_folder + "/help"));
    ASSERT_TRUE(platform::AtomicReplace(m_folder + "/help/3500.html", "<p>Hilfe</p>"));
    Open("id-2");
    m_dialog.OnHelp();
    EXPECT_EQ(OpenerArguments(), std::vector<std::string>{m_folder + "/help/3500.html"});

    // With false the dialog has no controller to open the help page, so it falls back to the text
    // from the program's strings.
    m_dialog.SetConnection(&m_model, false);
    m_dialog.OnHelp();
    EXPECT_EQ(m_view.richInfo, platform::ProgramString(5550));
    // The literal is split so that the "c" is not read as another digit of the hex escape.
    EXPECT_NE(m_view.richInfo.find("Tag der R\xFC"
                                   "cksetzung"),
              std::string::npos);
    EXPECT_TRUE(m_view.richHelpMode);
}
