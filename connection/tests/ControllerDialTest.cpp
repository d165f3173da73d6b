/*
 * Runs the controller's dial path against scripted scenarios that belong to phone numbers. A test
 * sets a scenario, calls ConnectTo, and then compares what was left behind: the journal of dialled
 * numbers, the message boxes, the status messages at the main window and the controller's own
 * phone-book entry. Hooks in m_main.onDialStatus run while ConnectTo is still at work, so a test
 * can change the scenario, start a timer or read the entry in mid-dial. Start comes before the
 * first connect, and whatever Start has to find, such as a replaced controller, an older Windows
 * version or extra providers, is put in place ahead of it.
 */
#include "connection/tests/ControllerTestSupport.h"

#include "platform/base/Clock.h"
#include "platform/base/StringTable.h"
#include "platform/base/WindowsVersion.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/ras/RasControl.h"
#include "tariffs/TarifProvider.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace connection_test;

namespace
{
// Answers one chosen attempt with a result of its own instead of dialling.
class InjectingController : public CActiveProvider
{
  public:
    using CActiveProvider::CActiveProvider;
    // Attempts are numbered from 1, because the counter goes up before it is compared; 0 therefore
    // matches no attempt.
    int injectAt = 0;
    int injected = 0;
    // Counts on over several connects, so a test that reuses the controller sets it back to 0
    // before each one.
    int attempts = 0;

  protected:
    int DialOnce(char* prefix, char* user, char* password) override
    {
        // With injectAt 2 the first call goes on to the real DialOnce, and the second returns
        // `injected` without reaching it, so the journal gains one dial for two attempts.
        if (++attempts == injectAt)
            return injected;
        return CActiveProvider::DialOnce(prefix, user, password);
    }
};

// Cancels the dial when its timer fires.
class CancelAt : public platform::Window
{
  public:
    explicit CancelAt(CActiveProvider& controller) : m_controller(controller) {}
    void OnTimer(uint32_t id) override
    {
        // The timer is stopped before the cancel, so one SetTimer gives one cancel and a later
        // tick cannot raise the count.
        platform::GetLoop()->KillTimer(this, id);
        m_controller.CancelDial();
        ++cancels;
    }
    int cancels = 0;

  private:
    // Not owned: the controller has to outlive this window.
    CActiveProvider& m_controller;
};

class ControllerDialTest : public ControllerTest
{
  protected:
    // The fixture's controller is destroyed by the reset and m_controller owns the new one; the
    // returned reference is good until m_controller is replaced again.
    InjectingController& UseInjectingController()
    {
        auto* controller = new InjectingController(&m_settings, m_settings.GetDefaultProvider(),
                                                   &m_messages, &m_report, &m_main);
        m_controller.reset(controller);
        return *controller;
    }
    // Reads the phone book afresh on each call, so that calls before, during and after a dial can
    // be compared.
    std::string CustomDialOfOwnEntry() { return ReadEntry(kProductEntryName).customDialDll; }
    // A status word holds the state in its low 16 bits and the error above them: (691 << 16) | 7
    // gives 691 here, and a plain state such as 2 gives 0.
    static uint32_t ErrorOf(uint64_t stateWord) { return static_cast<uint32_t>(stateWord >> 16); }
};
} // namespace

// One controller serves the whole table, so journal, boxes and messages pile up over the cases and
// each case compares differences against counts taken at its start.
TEST_F(ControllerDialTest, RedialAgainstTheJournal)
{
    struct Case
    {
        const char* what;
        int attempts;
        const char* provider;
        const char* scenario;
        int injectedAt; // the attempt answered with `injected`, 0 for none
        int injected;
        bool connectOnSecond;
        // `dials` counts journal lines and `announced` counts attempt messages. They part when an
        // attempt is announced but ends before a number is dialled: 0 and 1 for the refused
        // number, 1 and 2 for the injected result.
        size_t dials;
        size_t announced;
        bool connected;
        unsigned box; // 0 for none
        // Looked at for box 146 alone; an empty string fits any ending.
        const char* boxEnd;
    };
    const Case cases[] = {
        // no attempt at all is no value the options page stores: the default
        {"zero attempts stored", 0, "id-1", "fail 2 678", 0, 0, false, 2, 2, false, 146,
         "678 Keine Antwort. "},
        {"one attempt", 1, "id-1", "fail 2 678", 0, 0, false, 1, 1, false, 146,
         "678 Keine Antwort. "},
        {"two attempts", 2, "id-1", "fail 2 678", 0, 0, false, 2, 2, false, 146,
         "678 Keine Antwort. "},
        {"678, then connected", 3, "id-1", "fail 2 678", 0, 0, true, 2, 2, true, 0, ""},
        {"refused number, not retried", 3, "id-3", "connect", 0, 0, false, 0, 1, false, 5626, ""},
        {"dial-up service gone stops", 3, "id-1", "fail 2 678", 2, RASR_RAS_NOT_AVAILABLE, false, 1,
         2, false, 146, ""},
    };
    InjectingController& controller = UseInjectingController();
    Start();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Written for each case without another Start, so the expected counts hold only if a
        // connect reads the value anew.
        WriteUserValue("MaxDialAttempts", std::to_string(c.attempts));
        // The refused number has the scenario "connect": it would get through if it were dialled,
        // so its 0 dials show that the refusal comes first.
        SetScenario(Provider(c.provider).GetPhoneNumber(), c.scenario);
        controller.attempts = 0;
        controller.injectAt = c.injectedAt;
        controller.injected = c.injected;
        // The announcement arrives before its dial. On "678, then connected" attempt 1 fails with
        // 678, the message for attempt 2 switches the scenario, and the dial that follows it
        // connects.
        m_main.onDialStatus = [&](uint64_t wParam, int64_t lParam)
        {
            if (c.connectOnSecond && wParam == kDialStatusAttempt && lParam == 2)
                SetScenario(Provider(c.provider).GetPhoneNumber(), "connect");
        };
        const size_t dialsBefore = JournalNumbers("dial").size();
        const size_t boxesBefore = Boxes().size();
        const size_t announcedBefore = m_main.CountMessages(MYWM_DIAL_STATUS, kDialStatusAttempt);

        EXPECT_EQ(ConnectTo(c.provider), c.connected);
        EXPECT_EQ(JournalNumbers("dial").size() - dialsBefore, c.dials);
        EXPECT_EQ(m_main.CountMessages(MYWM_DIAL_STATUS, kDialStatusAttempt) - announcedBefore,
                  c.announced);
        EXPECT_EQ(controller.IsConnected(), c.connected);
        EXPECT_FALSE(controller.IsDialling());
        const auto boxes = Boxes();
        // An ASSERT, since boxes.back() below needs a box to be there.
        ASSERT_EQ(boxes.size() - boxesBefore, c.box ? 1u : 0u) << BoxTexts();
        if (c.box == 146)
        {
            const std::string& text = boxes.back().request.text;
            // rfind with position 0 can match at the start only, so this checks that the text
            // begins with string 146 and a space.
            EXPECT_EQ(text.rfind(platform::ProgramString(146) + " ", 0), 0u) << text;
            EXPECT_TRUE(text.ends_with(c.boxEnd)) << text;
            EXPECT_EQ(boxes.back().request.caption, "Dalvano 3.0");
        }
        if (c.box == 5626)
        {
            EXPECT_EQ(boxes.back().request.text, platform::ProgramString(5626));
            EXPECT_EQ(boxes.back().request.caption, "Warnung");
            EXPECT_EQ(boxes.back().request.icon, platform::PromptIcon::Warning);
            EXPECT_TRUE(boxes.back().request.systemModal);
        }
        // the product's entry names the dial-up library again, whatever the outcome
        EXPECT_NE(CustomDialOfOwnEntry(), "");
        // A line left standing would make the next case's connect be refused.
        if (c.connected)
            controller.HangUp();
    }
    // The lines are collected over the whole loop; the first one comes from attempt 1 of the first
    // case.
    EXPECT_EQ(m_main.attemptLines.front(), "Verbindungsaufbau Versuch-Nr.  1 mit 'Minutenwerk'");
}

TEST_F(ControllerDialTest, CancelDuringThePauseBetweenAttempts)
{
    Start();
    WriteUserValue("MaxDialAttempts", "3");
    // The pause of 5 s has to be longer than the 2000 ms timer below. The cancel then falls 2 s
    // into the pause; with a pause under 2 s the second dial would start first and the journal
    // would show 2.
    WriteUserValue("WaitingTimeForDialAttempts", "5");
    SetScenario(Provider("id-1").GetPhoneNumber(), "fail 2 678");
    CancelAt canceller(*m_controller);
    // Attempt messages carry a wParam of their own and are sorted out before the word is split
    // into state and error.
    m_main.onDialStatus = [&](uint64_t wParam, int64_t)
    {
        // the first attempt has failed: the cancel comes during the pause
        if (wParam != kDialStatusAttempt && ErrorOf(wParam) == 678)
            platform::GetLoop()->SetTimer(&canceller, 1, 2000);
    };
    EXPECT_TRUE(ConnectTo("id-1")); // a cancelled dial is no failure
    EXPECT_EQ(canceller.cancels, 1);
    EXPECT_EQ(JournalNumbers("dial").size(), 1u);
    EXPECT_EQ(m_main.CountMessages(MYWM_DIAL_STATUS, kDialStatusAttempt), 1u);
    EXPECT_TRUE(Boxes().empty()) << BoxTexts();
    EXPECT_FALSE(m_controller->IsConnected());
    EXPECT_NE(CustomDialOfOwnEntry(), "");
    EXPECT_TRUE(m_costLog.lines.empty());
}

TEST_F(ControllerDialTest, OwnEntryHasNoCustomDialLibraryWhileTheProgramDials)
{
    Start();
    // Kept as the value to return to. It must not be empty, or the checks after the dial could not
    // tell a restored name from a cleared one.
    const std::string library = CustomDialOfOwnEntry();
    ASSERT_NE(library, "");
    for (const char* scenario : {"connect", "fail 3 691"})
    {
        SCOPED_TRACE(scenario);
        SetScenario(Provider("id-1").GetPhoneNumber(), scenario);
        std::vector<std::string> duringDial;
        // State 2 is the one shown as dialling a number, so the entry is read at the moment it is
        // in use.
        m_main.onDialStatus = [&](uint64_t wParam, int64_t)
        {
            if (wParam == 2)
                duringDial.push_back(CustomDialOfOwnEntry());
        };
        ConnectTo("id-1");
        // Exactly one element: the name was empty at state 2, and neither scenario led to a second
        // attempt.
        EXPECT_EQ(duringDial, std::vector<std::string>{""});
        EXPECT_EQ(CustomDialOfOwnEntry(), library);
        // Only the library name is put back; the number just dialled stays in the entry.
        EXPECT_EQ(std::string(ReadEntry(kProductEntryName).localNumber), "019301001");
        m_controller->HangUp();
        EXPECT_EQ(CustomDialOfOwnEntry(), library);
    }
}

TEST_F(ControllerDialTest, BeforeWindows2000TheOwnEntryNeverNamesACustomDialLibrary)
{
    platform::WindowsVersion version;
    // Windows 2000 reports major version 5, so 4 stands for the systems before it. It is set ahead
    // of Start, so that Start already runs under it.
    version.major = 4;
    platform::SetWindowsVersion(&version);
    Start();
    std::vector<std::string> duringDial;
    m_main.onDialStatus = [&](uint64_t wParam, int64_t)
    {
        if (wParam == 2)
            duringDial.push_back(CustomDialOfOwnEntry());
    };
    EXPECT_TRUE(ConnectTo("id-1"));
    EXPECT_EQ(duringDial, std::vector<std::string>{""});
    EXPECT_EQ(CustomDialOfOwnEntry(), "");
    m_controller->HangUp();
    EXPECT_EQ(CustomDialOfOwnEntry(), "");
}

// The stages share one box list and one journal, so the box indexes and totals below are running
// ones and depend on the order of the stages.
TEST_F(ControllerDialTest, ConnectRefusesWhileAnotherLineStandsOrTheLinesCannotBeListed)
{
    Start();
    // the dial-up service is switched off: the lines cannot be listed
    ASSERT_EQ(0u, platform::RasControl::SetEnabled(false));
    EXPECT_FALSE(ConnectTo("id-1"));
    ASSERT_EQ(0u, platform::RasControl::SetEnabled(true));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].request.text.rfind(platform::ProgramString(146), 0), 0u);
    EXPECT_TRUE(JournalNumbers("dial").empty());
    EXPECT_FALSE(m_controller->IsDialling());

    // a line of another program stands, on the second device
    MakeEntry("Fremd", "0301234", "", "", true);
    CUT_RAS other;
    char prefix[] = "";
    ASSERT_EQ(0, other.Dial(nullptr, "Fremd", prefix, nullptr, nullptr, nullptr, 0));
    // True although nothing was connected: this refusal counts as handled once its message is
    // shown, whereas the unlisted lines above gave false.
    EXPECT_TRUE(ConnectTo("id-1"));
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].request.text, "Es ist noch eine Verbindung aktiv!");
    // This one dial is the other program's own; the refused connect added none.
    EXPECT_EQ(JournalNumbers("dial").size(), 1u);
    EXPECT_TRUE(m_costLog.lines.empty());

    // a second line that comes up while the program's own stands
    EXPECT_FALSE(m_controller->HasSecondConnection());
    // The other line has to go first, or this connect would be refused as well.
    ASSERT_EQ(0, other.HangUp());
    ASSERT_TRUE(ConnectTo("id-1"));
    EXPECT_FALSE(m_controller->HasSecondConnection());
    ASSERT_EQ(0, other.Dial(nullptr, "Fremd", prefix, nullptr, nullptr, nullptr, 0));
    EXPECT_TRUE(m_controller->HasSecondConnection());
    m_controller->HangUp();
}

TEST_F(ControllerDialTest, DialPrefixDropsTheTonePulseAndModeLetters)
{
    Start();
    // A failing scenario keeps the line down, so each case can connect again without a hang-up.
    SetScenario(Provider("id-1").GetPhoneNumber(), "fail 2 678");
    const std::pair<const char*, const char*> cases[] = {
        {"0W", "0W019301001"}, {"M0", "0019301001"}, {"i0mI", "0019301001"}, {"", "019301001"}};
    for (const auto& [dialString, dialled] : cases)
    {
        WriteUserValue("DefaultDialString", dialString);
        EXPECT_FALSE(ConnectTo("id-1"));
        EXPECT_EQ(JournalNumbers("dial").back(), dialled) << dialString;
    }
}

TEST_F(ControllerDialTest, FreeMinutesDialogCancelledCancelsTheConnect)
{
    auto providers = DefaultProviders();
    providers.push_back(
        {"id-6", "Freiminuten", "019301006", "1.0", "60", "0", "<freiminuten>J</freiminuten>"});
    Start(providers);
    m_dialogs.freeMinutesOk = false;
    // Cancelling the dialog gives true, like a cancelled dial, and shows no box.
    EXPECT_TRUE(ConnectTo("id-6"));
    EXPECT_EQ(m_dialogs.calls, std::vector<std::string>{"FreeMinutes id-6"});
    EXPECT_TRUE(JournalNumbers("dial").empty());
    EXPECT_TRUE(Boxes().empty()) << BoxTexts();
}

TEST_F(ControllerDialTest, WithoutTheDialogsAConnectThatNeedsOneSaysSoAndDialsNothing)
{
    auto providers = DefaultProviders();
    providers.push_back(
        {"id-6", "Freiminuten", "019301006", "1.0", "60", "0", "<freiminuten>J</freiminuten>"});
    Start(providers);
    m_controller->SetDialogs(nullptr);
    // free minutes without counters, and a registration: neither asks its
    // question, each says that its window is missing
    for (const char* id : {"id-6", "id-4"})
    {
        // The boxes of both providers add up, so each pass counts from here.
        const size_t before = Boxes().size();
        EXPECT_TRUE(ConnectTo(id)) << id;
        EXPECT_FALSE(m_controller->IsConnected()) << id;
        ASSERT_EQ(Boxes().size(), before + 1) << id << BoxTexts();
        EXPECT_EQ(Boxes().back().request.text,
                  "Das Fenster, das dieser Schritt braucht, steht nicht zur Verf\xFCgung.");
        EXPECT_EQ(Boxes().back().request.caption, "Dalvano 3.0");
    }
    EXPECT_TRUE(JournalNumbers("dial").empty());
    // The fixture's dialogs were detached above, so a call recorded here would mean that the
    // controller still used them.
    EXPECT_TRUE(m_dialogs.calls.empty());
}

TEST_F(ControllerDialTest, DialStatusTexts)
{
    Start();
    m_controller->SetProvider(&Provider("id-2"));
    m_controller->GetSession().SetDialledNumber("019301002");
    struct Case
    {
        uint64_t wParam;
        int64_t lParam;
        const char* attempt;
        const char* status;
    };
    // Some literals are split after \xFC because a hex escape takes in every hex digit that
    // follows: with a "b" or "f" right behind it the escape would be read as one longer number. In
    // the attempt row only the low 16 bits of lParam count, so 0x10003 shows as attempt 3.
    const Case cases[] = {
        {0, 0, "", "Initialisiere DF\xDC-Device ."},
        {1, 0, "", "DF\xDC-Device initialisiert ..."},
        {2, 0, "", "W\xE4hle - 019301002 ........"},
        {3, 0, "", "Verbindung hergestellt ..."},
        {5, 0, "",
         "Passwort\xFC"
         "berpr\xFC"
         "fung ......."},
        {19, 0, "",
         "Passwort\xFC"
         "berpr\xFC"
         "fung ......."},
        {14, 0, "",
         "Passwort\xFC"
         "berpr\xFC"
         "fung erfolgreich ......."},
        {(691u << 16) | 7u, 0, "", "alt"},
        {0x2000, 0, "", "alt"},
        {kDialStatusAttempt, 0x10003, "Verbindungsaufbau Versuch-Nr.  3 mit 'Sekundenfunk'", "alt"},
        {kDialStatusMailRequest, 0, "", "Sende POP3 Request ..... "},
    };
    for (const Case& c : cases)
    {
        // "alt" marks a status that was left alone, as the error word, state 0x2000 and the
        // attempt message must leave it.
        std::string attempt, status = "alt";
        m_controller->ShowDialStatus(c.wParam, c.lParam, attempt, status);
        EXPECT_EQ(attempt, c.attempt) << c.wParam;
        EXPECT_EQ(status, c.status) << c.wParam;
    }
}

TEST_F(ControllerDialTest, RedialSettingsOutOfTheirRangeDialAsTheDefaults)
{
    // thirty nines would redial for ever; a pause of 4294968 s, in
    // milliseconds, would wrap to 32 ms
    Start();
    WriteUserValue("MaxDialAttempts", std::string(30, '9'));
    WriteUserValue("WaitingTimeForDialAttempts", "4294968");
    SetScenario(Provider("id-1").GetPhoneNumber(), "fail 2 678");
    std::vector<uint64_t> attemptsAt;
    m_main.onDialStatus = [&](uint64_t wParam, int64_t)
    {
        if (wParam == kDialStatusAttempt)
            attemptsAt.push_back(platform::TickMs());
    };
    EXPECT_FALSE(ConnectTo("id-1"));
    ASSERT_EQ(attemptsAt.size(), 2u) << "the default of two attempts";
    // 4294968 times 1000 is 4294968000, which is 704 above 2 to the power of 32, so a wrapped
    // pause would fall short of the 1000 ms asked for here. The gap also includes the first
    // attempt itself, so it is only a lower bound.
    EXPECT_GE(attemptsAt[1] - attemptsAt[0], 1000u) << "the default pause of a second";
    EXPECT_EQ(JournalNumbers("dial").size(), 2u);
}
