/*
 * Drives the custom bill, cost protocol and free minutes windows through their controls and checks
 * texts, prompts, opened files and stored values. Each test builds the logic object first and the
 * window over it, on a program folder and settings that the fixture makes afresh. Prompts are
 * answered from a script that has to be filled before the click that raises them. Where a modal
 * dialog blocks, the click is queued with CallAfter before the loop starts.
 */
#include "costs/DlgCostLogs.h"
#include "costs/DlgCustomBill.h"
#include "costs/DlgFreeMinutes.h"
#include "platform/base/Clock.h"
#include "platform/base/DateText.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/loop/ScriptedPrompter.h"
#include "platform/wx/BuddySpin.h"
#include "platform/wx/WxText.h"
#include "platform/wx/tests/support/LayoutCheck.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "settings/Settings.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProtocol.h"
#include "tariffs/TarifScramble.h"
#include "tariffs/TarifSessionLink.h"
#include "ui/wx/DlgCostLogsWnd.h"
#include "ui/wx/DlgCustomBillWnd.h"
#include "ui/wx/DlgFreeMinutesWnd.h"
#include "ui/wx/tests/WindowDriver.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace ui_wx_test;

namespace
{
// The texts a window shows: labels, buttons, check boxes and group titles.
std::vector<std::string> TextsOf(wxWindow* window)
{
    // Looks at direct children only and leaves out edits and choices. The result is sorted, so the
    // order in which a window creates its controls does not matter.
    std::vector<std::string> texts;
    for (wxWindow* child : window->GetChildren())
        if (dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxButton*>(child) ||
            dynamic_cast<wxCheckBox*>(child) || dynamic_cast<wxStaticBox*>(child))
            texts.push_back(platform::FromWx(child->GetLabel()));
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Puts an expected list into the same byte order as TextsOf, so a test can write it in reading
// order.
std::vector<std::string> Sorted(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Each fault becomes a failure of its own that does not end the test, so one run reports them all.
void ExpectTidy(wxWindow* window)
{
    for (const std::string& fault : platform::test::LayoutFaults(window))
        ADD_FAILURE() << fault;
}

// A session without a provider: the getter gives null and the setter drops what it gets.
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

// The settings are created after the program folder, and the string file is unset again in
// TearDown so that it does not carry over to the next test.
class CostWindowsTest : public platform::test::WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_folder = MakeProgramFolder({"Dalvano.strings", "Feiertags.dat", "help"});
        m_settings = std::make_unique<CSettings>();
    }
    void TearDown() override
    {
        platform::SetProgramStringFile({});
        WindowTest::TearDown();
    }

    std::string m_folder;
    std::unique_ptr<CSettings> m_settings;
    platform::ScriptedPrompter m_prompter;
};
} // namespace

TEST_F(CostWindowsTest, TheCustomBillChecksThePeriodAndOpensItsBill)
{
    OpenedFiles opened;
    CDlgCustomBill logic;
    logic.SetSettings(m_settings.get());
    CDlgCustomBillWnd window(nullptr, logic);
    EXPECT_EQ(platform::FromWx(window.GetTitle()), "Benutzerdefinierte Rechnung");
    // The literal is split after \xDF because the e that follows is a hex digit and would be read
    // as part of the escape.
    EXPECT_EQ(TextsOf(&window), Sorted({"Von (Datum/Zeit):", "Bis (Datum/Zeit):", "&Anzeigen",
                                        "&Schlie\xDF"
                                        "en",
                                        "&Hilfe"}));
    for (int id : {1009, 1116, 1021, 1117})
        ASSERT_NE(Get<wxTextCtrl>(&window, id), nullptr);
    // today, and the time cut to its minutes
    const double now = platform::Now();
    EXPECT_EQ(TextOf(&window, 1009), platform::ShortDateText(now));
    EXPECT_EQ(TextOf(&window, 1021), platform::ShortDateText(now));
    // Five characters are hours and minutes, as in "23:59", without seconds.
    EXPECT_EQ(TextOf(&window, 1116).size(), 5u);
    EXPECT_EQ(window.GetDefaultItem(), Get<wxButton>(&window, 1000));
    EXPECT_FALSE(platform::test::SaveScreenshot(&window, "custom-bill").empty());
    ExpectTidy(&window);

    // April has 30 days, so this date has the right form but does not exist and must be refused.
    Type(&window, 1009, "31.4.2005");
    m_prompter.Script({platform::PromptAnswer::Ok});
    Click(&window, 1000);
    ASSERT_EQ(m_prompter.Questions().size(), 1u);
    EXPECT_EQ(m_prompter.Questions()[0].request.text,
              "Fehler bei der Eingebe des Datums bei \"Von\"");
    EXPECT_EQ(m_prompter.Questions()[0].request.caption, "Dalvano 3.0");

    // The end date still holds today from the start of the dialog, so the period runs from 1.1.05
    // 00:00 to today 23:59. The year may have two digits.
    Type(&window, 1009, "1.1.05");
    Type(&window, 1116, "00:00");
    Type(&window, 1117, "23:59");
    Click(&window, 1000);
    EXPECT_EQ(m_prompter.Questions().size(), 1u) << "no complaint";
    EXPECT_EQ(opened.Wait(), platform::NativePath(m_folder) + "/rechnung.html|");
    EXPECT_TRUE(window.IsShown()) << "the dialog stays open";

    // Forgets the bill, so that the next Wait can report the help page alone.
    opened.Clear();
    Click(&window, 1001);
    EXPECT_EQ(opened.Wait(), platform::NativePath(m_folder) + "/help/3300.html|");
}

TEST_F(CostWindowsTest, TheCostProtocolsOfferTheirActionsAndAskForTheFolder)
{
    CTarifModel model;
    CDlgCostLogs logic;
    logic.SetSettings(m_settings.get());
    logic.SetTarifModel(&model);
    CDlgCostLogsWnd window(nullptr, logic);
    EXPECT_EQ(platform::FromWx(window.GetTitle()), "Kostenprotokolle verwalten");
    EXPECT_EQ(TextsOf(&window),
              Sorted({"Kostenprotokolle", "Rechnung", "Freiminuten", "OK", "Abbrechen", "&Hilfe"}));
    auto* actions = Get<wxChoice>(&window, 1015);
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(actions->GetCount(), 3u);
    EXPECT_EQ(platform::FromWx(actions->GetString(2)), "L\xF6schen");
    EXPECT_EQ(actions->GetSelection(), 0) << "\"Exportieren\"";
    EXPECT_EQ(window.GetDefaultItem(), Get<wxButton>(&window, 1));
    ExpectTidy(&window);

    Click(&window, 1144);
    EXPECT_EQ(actions->GetCount(), 2u) << "no \"L\xF6schen\" with \"Freiminuten\"";
    Click(&window, 1144);
    ASSERT_EQ(actions->GetCount(), 3u);
    // The same exclusion from the other side: with the third action picked the check box is
    // locked, and picking the first one frees it.
    Pick(&window, 1015, 2);
    EXPECT_FALSE(Get<wxCheckBox>(&window, 1144)->IsEnabled());
    Pick(&window, 1015, 0);
    EXPECT_TRUE(Get<wxCheckBox>(&window, 1144)->IsEnabled());
    Click(&window, 1143);
    EXPECT_FALSE(platform::test::SaveScreenshot(&window, "cost-protocols").empty());

    // the export asks for its folder; a cancelled choice keeps the dialog open
    wxString title;
    // Has to be in place before the click, as the folder dialog runs its own modal loop and
    // nothing after the click would get to cancel it.
    WhenShown<wxDirDialog> cancel(
        [&](wxDirDialog& browser)
        {
            title = browser.GetMessage();
            browser.EndModal(wxID_CANCEL);
        });
    window.CallAfter([&] { Click(&window, 1); });
    // Waits at most 250 times 20 ms, that is 5 s, and stops as soon as the folder dialog was seen.
    for (int i = 0; i < 250 && cancel.count == 0; ++i)
        Loop().Wait(20);
    EXPECT_EQ(cancel.count, 1);
    EXPECT_EQ(platform::FromWx(title), "Bitte Zielverzeichnis w\xE4hlen");
    EXPECT_TRUE(window.IsShown());

    // "Abbrechen" closes it
    window.CallAfter([&] { Click(&window, 1142); });
    EXPECT_EQ(window.ShowModal(), 2);
}

TEST_F(CostWindowsTest, TheFreeMinutesSaveTheCountersOfTheProvider)
{
    // A copy, because the scrambling changes the string in place. The file is written before the
    // model loads.
    std::string tarif = kTarif;
    ScrambleTarif(tarif);
    ASSERT_TRUE(platform::AtomicReplace(m_folder + "/tarif.dat", tarif));
    NoSession session;
    CTarifModel model;
    model.Load(m_settings.get(), &session);
    CDlgFreeMinutes logic;
    logic.SetConnection(&model, true);
    // This provider has no rule on "anrufe.monat", so the controls for the number of calls must
    // stay hidden below.
    logic.SetProviderId("id-2");
    {
        // The inner block destroys the window before the stored record is checked.
        CDlgFreeMinutesWnd window(nullptr, logic);
        EXPECT_EQ(platform::FromWx(window.GetTitle()), "Freiminutenverwaltung");
        EXPECT_EQ(
            TextsOf(&window),
            Sorted({"Freiminuten", "Bereits verbrauchte Freiminuten (h/min):",
                    "Tag der R\xFC"
                    "cksetzung (z.B. zum 1. des Monat):",
                    "Anzahl der bereits aufgebauten Verbindungen:", "OK", "Abbrechen", "&Hilfe"}));
        for (int spin : {1086, 1089, 1087, 1088})
            ASSERT_NE(Get<platform::BuddySpin>(&window, spin), nullptr);
        EXPECT_EQ(TextOf(&window, 1011), "1");
        EXPECT_EQ(Get<platform::BuddySpin>(&window, 1086)->GetMax(), 750);
        // "id-2" counts no calls
        EXPECT_FALSE(Get<wxWindow>(&window, 1115)->IsShown());
        EXPECT_FALSE(Get<wxWindow>(&window, 1012)->IsShown());
        EXPECT_FALSE(Get<wxWindow>(&window, 1088)->IsShown());
        ExpectTidy(&window);
        EXPECT_FALSE(platform::test::SaveScreenshot(&window, "free-minutes").empty());

        // 2 hours and 15 minutes are 2 * 60 + 15 = 135 online minutes, the value expected at the
        // end. The day 40 lies above 31, so the first OK is refused with a prompt.
        Type(&window, 1013, "2");
        Type(&window, 1010, "15");
        Type(&window, 1011, "40");
        m_prompter.Script({platform::PromptAnswer::Ok});
        Click(&window, 1);
        ASSERT_EQ(m_prompter.Questions().size(), 1u);
        EXPECT_EQ(m_prompter.Questions()[0].request.text,
                  "Geben Sie bitte eine ganze Zahl zwischen 1 und 31 ein.");
        // Only the day is typed again; the hours and minutes must have survived the refusal.
        Type(&window, 1011, "15");
        window.CallAfter([&] { Click(&window, 1); });
        EXPECT_EQ(window.ShowModal(), 1);
    }
    CTarifProtocol* record = nullptr;
    ASSERT_TRUE(model.GetProtocolStore().Lookup("id-2", record));
    EXPECT_EQ(record->GetOnlineMinutes(), 135);
    EXPECT_EQ(record->GetResetDay(), 15);
    // The counters must have reached the disk, not just the store in memory.
    EXPECT_GT(platform::FileSize(platform::JoinPath(m_folder, "free.log")), 0);
}
