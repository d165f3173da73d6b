#include "DialerWatchTestSupport.h"

#include "connection/ActiveProvider.h"
#include "platform/base/ChildProcess.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/ras/testsupport/DialTestSupport.h"
#include "settings/ProtectedRecords.h"

#include <cstdio>
#include <cstring>
#include <functional>

namespace ui_core_test
{
namespace
{
using D = CNetworkChangeDlg;
using R = CProtectedRecords;

TEST_F(DialerWatchTest, EachLevelWarnsAndHangsUpWhatItShould)
{
    StartWatching();
    Outside({"create", "Harmlos", "0301234567"});
    Outside({"create", "Teuer", "123456", "--area", "190"}); // 0190 123456 on the line
    for (int level = 1; level <= 3; ++level)
        for (bool allowed : {false, true})
            for (bool suspicious : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "level " << level << (allowed ? " allowed" : "")
                                                << (suspicious ? " suspicious" : ""));
                const std::string entry = suspicious ? "Teuer" : "Harmlos";
                SetLevel(CSettings::kConnectionWatch, std::to_string(level).c_str());
                Settings().StoreProtectedItem(
                    CSettings::kValidRasEntries,
                    allowed ? R::MakeRecord({entry, suspicious ? "190123456" : "0301234567", "1"})
                            : "");
                Outside({"dial", entry});
                const size_t warnings = m_warnings.network.size();
                WatchConnections();
                const bool warn = !allowed && (level == 3 || suspicious);
                const bool hangUp = warn && level >= 2;
                ASSERT_EQ(m_warnings.network.size() - warnings, warn ? 1u : 0u);
                EXPECT_EQ(Line(entry) == 0, hangUp);
                if (warn)
                {
                    const auto& w = m_warnings.network.back();
                    EXPECT_EQ(w.dialog->GetKind(), D::kKindConnection);
                    EXPECT_EQ(w.view->GetItemText(D::kEntryName), entry);
                    EXPECT_EQ(w.view->IsItemEnabled(D::kHangUp), !hangUp);
                    EXPECT_TRUE(w.view->IsItemShown(D::kAllowOnce));
                    EXPECT_FALSE(w.view->IsItemShown(D::kDeleteEntry));
                    EXPECT_EQ(w.view->GetItemText(D::kMessage), platform::ProgramString(5646));
                }
                if (Line(entry))
                    Outside({"hangup", entry});
                WatchConnections(); // forgets the line
            }
    // switched off: nothing is examined, and the watch looks every 500 ms
    WriteUserValue("ProviderTyp", "0");
    Outside({"dial", "Teuer"});
    const size_t warnings = m_warnings.network.size();
    Run(1.0);
    EXPECT_EQ(m_warnings.network.size(), warnings);
    EXPECT_NE(Line("Teuer"), 0u);
    EXPECT_TRUE(m_dlg->GetSeenConnections().empty());
}

TEST_F(DialerWatchTest, EachLineIsExaminedOnceAndOnlyTheProgramsOwnDialIsExempt)
{
    StartWatching();
    SetLevel(CSettings::kConnectionWatch, "1");
    Outside({"create", "Teuer", "0900123456"});
    Outside({"dial", "Teuer"});
    Run(2.0);
    EXPECT_EQ(WarningsAbout("Teuer").size(), 1u) << "examined once while it stands";
    Outside({"hangup", "Teuer"});
    Run(0.2);
    Outside({"dial", "Teuer"});
    Run(0.2);
    EXPECT_EQ(WarningsAbout("Teuer").size(), 2u) << "and again when it comes back";
    Outside({"hangup", "Teuer"});

    // the program's own dial, through its own entry, at the strictest level
    SetLevel(CSettings::kConnectionWatch, "3");
    ConnectTo("id-1");
    ASSERT_TRUE(m_dlg->GetController()->IsConnected()) << BoxTexts();
    Run(1.0);
    EXPECT_TRUE(m_dlg->GetController()->IsConnected());
    EXPECT_TRUE(WarningsAbout(kProductEntryName).empty());
    // the same line with another number in the entry than the one dialled
    CONNECTION_DATA own{};
    std::strcpy(own.szEntryName, kProductEntryName);
    own.hRasConn = m_dlg->GetController()->GetSession().GetRasConnHandle();
    CEntryNumber other, line;
    other.local = "0190666";
    ASSERT_TRUE(CDialerProtectionCheck::ReadLineNumber(m_dlg->GetController()->GetSession(),
                                                       own.hRasConn, line));
    m_dlg->CheckConnection(own, other, line);
    EXPECT_EQ(WarningsAbout(kProductEntryName).size(), 1u);
    EXPECT_FALSE(m_dlg->GetController()->IsConnected());
    m_dlg->OnDisconnect();

    // a line of another program is examined whatever its entry is called
    Outside({"create", "Dalvano", "0190777"});
    dialtest::NoticeLog logs[2]; // outlive the lines
    int dialled = 0;
    for (const char* name : {kProductEntryName, "Dalvano"})
    {
        SCOPED_TRACE(name);
        dialtest::NoticeLog& log = logs[dialled++];
        const DvRasDialParams params = dialtest::DialParams(name);
        DvRasConn conn = 0;
        ASSERT_EQ(0u, dvras_Dial(&params, dialtest::NoticeLog::Callback, &log, &conn));
        ASSERT_TRUE(log.WaitForEnd());
        const size_t warnings = WarningsAbout(name).size();
        Run(0.2);
        EXPECT_EQ(WarningsAbout(name).size(), warnings + 1);
        EXPECT_EQ(Line(name), 0u);
    }
}

// What a dialer tries: a number of its own for the dial, an area code the
// entry stores but does not dial, an entry switched to a premium number
// just for the dial, a number allowed once or always and then another one
// dialled. At every level the line is suspicious: warned about, and from
// level 2 on hung up.
TEST_F(DialerWatchTest, TheNumberOnTheLineIsJudgedWhateverTheEntryHolds)
{
    StartWatching();
    const std::string harmless = "0301234567";
    auto setLocal = [](const std::string& entry, const std::string& area, const std::string& local)
    {
        DvRasEntry e = dialtest::ReadEntry(entry);
        std::snprintf(e.areaCode, sizeof e.areaCode, "%s", area.c_str());
        std::snprintf(e.localNumber, sizeof e.localNumber, "%s", local.c_str());
        e.options &= ~1u; // the area code is not dialled
        ASSERT_EQ(0u, dvras_SetEntryProperties(entry.c_str(), &e, sizeof e));
    };
    const struct
    {
        const char* how;
        const char* entry;
        std::function<void()> dial;
        const char* onLine;
    } cases[] = {
        {"its own number", "Harmlos",
         [&] {
             Outside({"dial", "Harmlos", "--number", "0190 123456"});
         },
         "0190 123456"},
        {"an area code stored, not dialled", "Vorwahl",
         [&]
         {
             setLocal("Vorwahl", "030", "0190123456");
             Outside({"dial", "Vorwahl"});
         },
         "0190123456"},
        {"switched for the dial", "Wechsel",
         [&]
         {
             setLocal("Wechsel", "", "0900666666");
             Outside({"dial", "Wechsel"});
             setLocal("Wechsel", "", harmless); // back before the tick
         },
         "0900666666"},
        {"allowed entry, its own number", "Erlaubt",
         [&] {
             Outside({"dial", "Erlaubt", "--number", "0137 555"});
         },
         "0137 555"},
        {"allowed number, its own number", "Nummer",
         [&] {
             Outside({"dial", "Nummer", "--number", "+881 234567"});
         },
         "+881 234567"},
        {"allowed once, then its own number", "Einmal",
         [&]
         {
             m_dlg->AllowOnce("Einmal", harmless);
             Outside({"dial", "Einmal", "--number", "0088 12345"});
         },
         "0088 12345"},
    };
    for (const auto& c : cases)
        Outside({"create", c.entry, harmless});
    for (int level = 1; level <= 3; ++level)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "level " << level << ", " << c.how);
            SetLevel(CSettings::kConnectionWatch, std::to_string(level).c_str());
            Settings().StoreProtectedItem(CSettings::kValidRasEntries,
                                          R::MakeRecord({"Erlaubt", harmless, "1"}));
            Settings().StoreProtectedItem(CSettings::kValidRasNumbers,
                                          R::MakeRecord({"Dienst", harmless}));
            setLocal(c.entry, "", harmless);
            c.dial();
            const DvRasConn line = Line(c.entry);
            ASSERT_NE(line, 0u);
            ASSERT_EQ(dialtest::StatusOf(line).number, c.onLine) << "the premium number is on it";
            const size_t warnings = WarningsAbout(c.entry).size();
            WatchConnections();
            EXPECT_EQ(WarningsAbout(c.entry).size(), warnings + 1);
            if (WarningsAbout(c.entry).size() > warnings)
            {
                EXPECT_EQ(WarningsAbout(c.entry).back()->view->GetItemText(D::kNumber), c.onLine);
            }
            EXPECT_EQ(Line(c.entry) == 0, level >= 2);
            if (Line(c.entry))
                Outside({"hangup", c.entry});
            WatchConnections(); // forgets the line
        }

    // allowed always from the warning: the number that was on the line, not the entry
    SetLevel(CSettings::kConnectionWatch, "3");
    Settings().StoreProtectedItem(CSettings::kValidRasNumbers, "");
    Outside({"dial", "Harmlos", "--number", "0190 123456"});
    WatchConnections();
    WarningsAbout("Harmlos").back()->view->Click(D::kAllowAlways);
    const size_t warnings = WarningsAbout("Harmlos").size();
    for (const std::vector<std::string>& dial :
         {std::vector<std::string>{"dial", "Harmlos", "--number", "0190 123456"},
          std::vector<std::string>{"dial", "Harmlos", "--number", "0190 654321"},
          std::vector<std::string>{"dial", "Harmlos"}})
    {
        Outside(dial);
        WatchConnections();
        if (Line("Harmlos"))
            Outside({"hangup", "Harmlos"});
        WatchConnections();
    }
    EXPECT_EQ(WarningsAbout("Harmlos").size(), warnings + 2) << "only the allowed number passes";
}

// An allowed entry, an allowed number and "Einmalig zulassen" let their own
// number pass, not one that dials its digits with a break or a code before
// a premium number: the exchange may take the digits behind it as a number
// of their own. At every level such a line is warned about, and from level
// 2 on hung up; the allowed number itself still passes.
TEST_F(DialerWatchTest, AnAllowedNumberLetsOnlyItselfPass)
{
    StartWatching();
    enum class Allowed
    {
        Entry,
        Number,
        Once,
    };
    const struct
    {
        const char* how;
        Allowed kind;
        const char* entry;
        const char* allowed; // as the list or "Einmalig zulassen" holds it
        const char* split;   // its digits, with a break before a premium number
    } cases[] = {
        {"allowed entry", Allowed::Entry, "Eintrag", "0301234567", "03,01234567"}, // 012 after ","
        {"allowed number", Allowed::Number, "Nummer", "030 9001234",
         "03!09001234"}, // 0900 after "!"
        {"allowed number, a code", Allowed::Number, "Nummer", "030 9001234", "03*#09001234"},
        {"allowed once", Allowed::Once, "Einmal", "030 9001234", "0309!001234"}, // 00 after "!"
    };
    Outside({"create", "Eintrag", "0301234567"});
    Outside({"create", "Nummer", "0301111"});
    Outside({"create", "Einmal", "0301111"});
    using Once = std::vector<std::pair<std::string, std::string>>;
    for (int level = 1; level <= 3; ++level)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "level " << level << ", " << c.how);
            SetLevel(CSettings::kConnectionWatch, std::to_string(level).c_str());
            Settings().StoreProtectedItem(
                CSettings::kValidRasEntries,
                c.kind == Allowed::Entry ? R::MakeRecord({c.entry, c.allowed, "1"}) : "");
            Settings().StoreProtectedItem(
                CSettings::kValidRasNumbers,
                c.kind == Allowed::Number ? R::MakeRecord({"Dienst", c.allowed}) : "");
            if (c.kind == Allowed::Once)
                m_dlg->AllowOnce(c.entry, c.allowed);

            Outside({"dial", c.entry, "--number", c.split});
            ASSERT_NE(Line(c.entry), 0u);
            const size_t warnings = WarningsAbout(c.entry).size();
            WatchConnections();
            ASSERT_EQ(WarningsAbout(c.entry).size(), warnings + 1) << c.split << " is warned about";
            EXPECT_EQ(WarningsAbout(c.entry).back()->view->GetItemText(D::kNumber), c.split);
            EXPECT_EQ(Line(c.entry) == 0, level >= 2);
            if (Line(c.entry))
                Outside({"hangup", c.entry});
            WatchConnections();
            if (c.kind == Allowed::Once)
            {
                EXPECT_EQ(m_dlg->GetAllowOnce(), (Once{{c.entry, c.allowed}})) << "not used up";
            }

            // the allowed number itself
            Outside({"dial", c.entry, "--number", c.allowed});
            WatchConnections();
            EXPECT_EQ(WarningsAbout(c.entry).size(), warnings + 1) << c.allowed << " passes";
            EXPECT_NE(Line(c.entry), 0u);
            if (Line(c.entry))
                Outside({"hangup", c.entry});
            WatchConnections();
            EXPECT_TRUE(m_dlg->GetAllowOnce().empty());
        }
}

// A number a line dials, and whether the watch at level 2 finds it suspicious.
struct JudgedNumber
{
    const char* number;
    bool suspicious;
};

// A dial string with dialling-mode letters, a service code and pauses
// around one outside-line digit: the number behind it is judged alone, so
// an ordinary line is left alone and the others are not.
TEST_F(DialerWatchTest, ModeLettersAroundTheOutsideLineDigitAreNoDigits)
{
    StartWatching();
    SetLevel(CSettings::kConnectionWatch, "2");
    Outside({"create", "Fremd", "0301234567"});
    const JudgedNumber numbers[] = {
        {"0881 12345", false}, {"0044 20 1234567", true}, {"0190 123456", true}};
    for (const char* dialString : {"P0,w", "P0", "T0", "T0,", "*31#0,", "p0,W", "0P"})
        for (const auto& n : numbers)
        {
            SCOPED_TRACE(testing::Message() << dialString << " " << n.number);
            WriteUserValue("DefaultDialString", dialString);
            ExpectJudged("Fremd", n.number, n.suspicious);
        }
}

// A hook flash or a wait for a quiet line or the billing tone lets the dial
// go on with a number of its own; a "#" that ends the number dials nothing.
TEST_F(DialerWatchTest, WhatFollowsAFlashOrAWaitIsJudgedAlone)
{
    StartWatching();
    SetLevel(CSettings::kConnectionWatch, "2");
    Outside({"create", "Fremd", "0301234567"});
    const JudgedNumber numbers[] = {
        {"0301234567!0190123456", true}, {"0301234567@0900123456", true},
        {"0301234567$0137123456", true}, {"0301234567!0301111", false},
        {"0301234567#", false},          {"0301234567#0190123456", true}};
    for (const auto& n : numbers)
    {
        SCOPED_TRACE(n.number);
        ExpectJudged("Fremd", n.number, n.suspicious);
    }
}

TEST_F(DialerWatchTest, ALineWhoseEntryIsGoneTellsNothingGood)
{
    StartWatching();
    SetLevel(CSettings::kConnectionWatch, "2");
    Outside({"create", "Kurz", "0301234"});
    Outside({"dial", "Kurz"});
    Outside({"delete", "Kurz"}); // the number can no longer be read
    WatchConnections();
    EXPECT_EQ(WarningsAbout("Kurz").size(), 1u);
    EXPECT_EQ(Line("Kurz"), 0u);
}

TEST_F(DialerWatchTest, AllowOnceAndAlwaysFromTheWarning)
{
    StartWatching();
    Outside({"create", "Fremd", "0301234"});
    auto dialAndWatch = [this]
    {
        Outside({"dial", "Fremd"});
        const size_t warnings = m_warnings.network.size();
        WatchConnections();
        const bool warned = m_warnings.network.size() > warnings;
        if (Line("Fremd"))
            Outside({"hangup", "Fremd"});
        WatchConnections();
        return warned;
    };
    ASSERT_TRUE(dialAndWatch());
    EXPECT_TRUE(m_warnings.network.back().view->Click(D::kAllowOnce));
    EXPECT_TRUE(m_warnings.network.back().view->IsEnded());
    using Once = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(m_dlg->GetAllowOnce(), (Once{{"Fremd", "0301234"}})) << "with the number it showed";
    EXPECT_FALSE(dialAndWatch()) << "once";
    EXPECT_TRUE(dialAndWatch()) << "and no more";

    // always: the entry with the number the warning showed
    EXPECT_TRUE(m_warnings.network.back().view->Click(D::kAllowAlways));
    EXPECT_TRUE(m_warnings.network.back().view->IsEnded());
    EXPECT_FALSE(dialAndWatch());
    CSettings fresh;
    ASSERT_TRUE(fresh.LoadProtectedItem(CSettings::kValidRasEntries));
    ASSERT_EQ(fresh.GetValidRasEntries().size(), 1u);
    EXPECT_EQ(fresh.GetValidRasEntries()[0]->GetName(), "Fremd");
    EXPECT_EQ(fresh.GetValidRasEntries()[0]->GetNumber(), "0301234");
    Outside({"delete", "Fremd"});
    Outside({"create", "Fremd", "0309999"});
    EXPECT_TRUE(dialAndWatch()) << "the same name with another number";
}

TEST_F(DialerWatchTest, TheWarningHangsUpOrSaysWhyNot)
{
    StartWatching();
    SetLevel(CSettings::kConnectionWatch, "1");
    Outside({"create", "Teuer", "0137123"});
    Outside({"dial", "Teuer"});
    WatchConnections();
    ASSERT_EQ(WarningsAbout("Teuer").size(), 1u);
    auto& warning = *WarningsAbout("Teuer").front();
    EXPECT_NE(Line("Teuer"), 0u) << "level 1 only warns";
    ASSERT_TRUE(warning.view->IsItemEnabled(D::kHangUp));
    Run(0.6);
    EXPECT_EQ(warning.view->BroughtToFront(), 1) << "once more, after it opened";
    warning.view->Click(D::kHangUp);
    EXPECT_EQ(Line("Teuer"), 0u);
    EXPECT_TRUE(warning.view->IsEnded());

    // without the main window the line cannot be reached
    CNetworkChangeDlg orphan(D::kKindConnection, "Teuer", "0137123", 77, false, nullptr, nullptr);
    platform::HeadlessDialogView view(&orphan);
    orphan.SetView(&view);
    orphan.OnInitDialog();
    m_prompter.Script({platform::PromptAnswer::Ok});
    view.Click(D::kHangUp);
    EXPECT_FALSE(view.IsEnded());
    ASSERT_FALSE(m_prompter.Questions().empty());
    const platform::PromptRequest box = m_prompter.Questions().back().request;
    EXPECT_EQ(box.text, "Die Verbindung Teuer mit der Rufnummer 0137123 konnte nicht getrennt "
                        "werden. Falls es sich um eine Dialerrufnummer handelt, trennen Sie die "
                        "Verbindung bitte manuell");
    EXPECT_EQ(box.caption, "Dialerwarnung");
    EXPECT_EQ(box.icon, platform::PromptIcon::Warning);
    EXPECT_EQ(box.owner, nullptr);
}
} // namespace
} // namespace ui_core_test

namespace ui_core_test
{
namespace
{
using D = CNetworkChangeDlg;

size_t CountKind(const FakeWarnings& warnings, int kind)
{
    size_t n = 0;
    for (const auto& w : warnings.network)
        n += w.dialog->GetKind() == kind ? 1 : 0;
    return n;
}

TEST_F(DialerWatchTest, AnOutsideDialerIsHungUpAndItsEntryAndStartupFileReportedOnce)
{
    StartWatching();
    SetLevel(CSettings::kConnectionWatch, "2");
    Run(1.0);
    // a program outside makes an entry with a premium number and dials it
    Outside({"create", "Gewinnspiel", "123456", "--area", "190"});
    Outside({"dial", "Gewinnspiel"});
    ASSERT_NE(Line("Gewinnspiel"), 0u);
    Run(0.1); // one period of the watch
    EXPECT_EQ(Line("Gewinnspiel"), 0u);
    ASSERT_EQ(CountKind(m_warnings, D::kKindConnection), 1u);
    const auto& warning = m_warnings.network.front();
    EXPECT_EQ(warning.view->GetItemText(D::kEntryName), "Gewinnspiel");
    EXPECT_EQ(warning.view->GetItemText(D::kNumber), "0190123456") << "as the line dialled it";
    EXPECT_FALSE(warning.view->IsItemEnabled(D::kHangUp)) << "hung up already";

    // its entry, at the phonebook watch's next run
    Run(300);
    ASSERT_EQ(CountKind(m_warnings, D::kKindEntry), 1u);
    m_warnings.network.back().view->Click(D::kAllowAlways);
    Run(300);
    EXPECT_EQ(CountKind(m_warnings, D::kKindEntry), 1u);

    // a desktop entry in the user's startup folder, copied there by another program
    const std::string source = platform::JoinPath(platform::RootDir(), "gewinn.desktop");
    ASSERT_TRUE(platform::AtomicReplace(source, "[Desktop Entry]\nExec=/tmp/gewinn\n"));
    const std::string folder = CAutostartItem::GetSourceFolder(7);
    ASSERT_TRUE(platform::MakeDirectories(folder));
    int pid = 0;
    ASSERT_TRUE(platform::ChildProcess::Start({"cp", source, folder}, {}, &pid));
    int code = -1;
    ASSERT_EQ(platform::ChildProcess::WaitFor(pid, 10000, &code),
              platform::ChildProcess::State::Ended);
    ASSERT_EQ(code, 0);
    Run(240);
    ASSERT_EQ(m_warnings.autostart.size(), 1u);
    EXPECT_EQ(Rows(m_warnings.autostart[0]),
              std::vector<std::string>{"gewinn|" + platform::JoinPath(folder, "gewinn.desktop") +
                                       "|" + folder});
    m_warnings.autostart[0].view->Click(CAutostartChangeDlg::kTakeOver);
    Run(240);
    EXPECT_EQ(m_warnings.autostart.size(), 1u);
    EXPECT_EQ(CountKind(m_warnings, D::kKindConnection), 1u);
}
} // namespace
} // namespace ui_core_test
