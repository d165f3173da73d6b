#include "DialerWatchTestSupport.h"
#include "StartupFileTestSupport.h"

#include "connection/ActiveProvider.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/StringTable.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Window.h"
#include "platform/ras/RasState.h"
#include "platform/ras/testsupport/DialTestSupport.h"
#include "platform/registry/Registry.h"
#include "settings/ProtectedRecords.h"
#include "settings/ShellHelpers.h"

#include <algorithm>
#include <cstdio>

namespace ui_core_test
{
namespace
{
using D = CNetworkChangeDlg;
using A = CAutostartChangeDlg;
using platform::PromptAnswer;
using platform::RegRoot;

constexpr const char* kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRunOnce = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr const char* kUserRun =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

void WriteRun(RegRoot root, const char* key, const std::string& name, const std::string& command)
{
    ASSERT_EQ(platform::Registry::WriteText(root, key, name, command),
              platform::RegResult::Success);
}

std::vector<std::string> Names(const CDalvano2xDlg::CKnownRasEntries& entries)
{
    std::vector<std::string> names;
    for (const auto& [name, number] : entries)
        names.push_back(name + "=" + number.Joined());
    return names;
}

class EntryWatchTest : public DialerWatchTest
{
  protected:
    // The entries the phonebook watch warns about in one run.
    std::vector<std::string> WatchEntries()
    {
        const size_t before = m_warnings.network.size();
        m_dlg->OnTimer(IDT_RASENTRY_WATCH);
        std::vector<std::string> reported;
        for (size_t i = before; i < m_warnings.network.size(); ++i)
        {
            const auto& w = m_warnings.network[i];
            EXPECT_EQ(w.dialog->GetKind(), D::kKindEntry);
            reported.push_back(w.dialog->GetEntry() + "=" + w.view->GetItemText(D::kNumber));
        }
        std::sort(reported.begin(), reported.end());
        return reported;
    }
    FakeWarnings::Open<D>& LastAbout(const std::string& entry)
    {
        return *WarningsAbout(entry).back();
    }
};

TEST_F(EntryWatchTest, NewAndChangedEntriesAreReportedUntilTheUserActs)
{
    Outside({"create", "Alt", "0301111"});
    StartFirstTime();
    // the first start takes the phonebook as it is
    EXPECT_TRUE(m_warnings.network.empty());
    EXPECT_EQ(Names(m_dlg->GetKnownRasEntries()), std::vector<std::string>{"Alt=0301111"});

    Outside({"delete", "Alt"});
    Outside({"create", "Alt", "0302222"});
    Outside({"create", "Neu", "0401234"});
    Outside({"create", "Teuer", "123", "--area", "190"});
    Outside({"create", "Dalvano", "0900123"});
    // read whole, and what the dial-up library cannot dial as it stands is suspicious
    const std::string longNumber = "0301234567890123456789";
    Outside({"create", "Lang", longNumber});
    Outside({"create", "Ueberlang", std::string(128, '1')});
    const std::vector<std::string> all = {"Alt=0302222", "Lang=" + longNumber, "Neu=0401234",
                                          "Teuer=190123", "Ueberlang=" + std::string(128, '1')};
    EXPECT_EQ(WatchEntries(), all);
    const auto& first = LastAbout("Neu");
    EXPECT_TRUE(first.view->IsItemShown(D::kDeleteEntry));
    EXPECT_FALSE(first.view->IsItemShown(D::kHangUp));
    EXPECT_FALSE(first.view->IsItemShown(D::kAllowOnce));
    EXPECT_EQ(first.view->GetItemText(D::kMessage), platform::ProgramString(5647));
    EXPECT_EQ(WatchEntries(), all) << "ignored: reported again";

    SetLevel(CSettings::kRasEntryWatch, "1");
    EXPECT_EQ(WatchEntries(),
              (std::vector<std::string>{"Teuer=190123", "Ueberlang=" + std::string(128, '1')}))
        << "only the suspicious";
    SetLevel(CSettings::kRasEntryWatch, "2");

    // "Immer zulassen" takes the entry it showed, not the others found with it
    LastAbout("Teuer").view->Click(D::kAllowAlways);
    LastAbout("Lang").view->Click(D::kDeleteEntry);
    LastAbout("Ueberlang").view->Click(D::kDeleteEntry);
    EXPECT_EQ(WatchEntries(), (std::vector<std::string>{"Alt=0302222", "Neu=0401234"}));
    ASSERT_EQ(Settings().GetValidRasEntries().size(), 1u);
    EXPECT_EQ(Settings().GetValidRasEntries()[0]->GetName(), "Teuer");

    LastAbout("Neu").view->Click(D::kDeleteEntry);
    EXPECT_TRUE(LastAbout("Neu").view->IsEnded());
    EXPECT_EQ(WatchEntries(), std::vector<std::string>{"Alt=0302222"});

    // level 0: no warning, and the known list follows the phonebook
    SetLevel(CSettings::kRasEntryWatch, "0");
    EXPECT_TRUE(WatchEntries().empty());
    SetLevel(CSettings::kRasEntryWatch, "2");
    EXPECT_TRUE(WatchEntries().empty());
    // with the connection watch off the phonebook watch does not run
    SetLevel(CSettings::kConnectionWatch, "0");
    Outside({"create", "Spaeter", "0501234"});
    EXPECT_TRUE(WatchEntries().empty());
    EXPECT_EQ(m_dlg->GetKnownRasEntries().count("Spaeter"), 0u);
}

// Numbers longer than the dial-up library's buffers: the whole stored
// values are compared, so a change in them is reported like any other.
TEST_F(EntryWatchTest, AChangeOfANumberTooLongToDialIsReported)
{
    const std::string longA(128, '1'), longB = std::string(127, '1') + "2";
    Outside({"create", "Bekannt", "0301234"});
    Outside({"create", "Lang", longA});
    StartFirstTime();
    ASSERT_TRUE(WatchEntries().empty());
    auto change = [](const std::string& entry, const std::string& area, const std::string& local)
    {
        DvRasEntry e = dialtest::ReadEntry(entry);
        std::snprintf(e.areaCode, sizeof e.areaCode, "%s", area.c_str());
        std::snprintf(e.localNumber, sizeof e.localNumber, "%s", local.c_str());
        ASSERT_EQ(0u, dvras_SetEntryProperties(entry.c_str(), &e, sizeof e));
    };
    change("Bekannt", "0190000000", "0301234"); // a 10-digit area code before it
    change("Lang", "", longB);
    EXPECT_EQ(WatchEntries(),
              (std::vector<std::string>{"Bekannt=01900000000301234", "Lang=" + longB}));
    SetLevel(CSettings::kRasEntryWatch, "1");
    EXPECT_EQ(WatchEntries().size(), 2u) << "and suspicious: they cannot be dialled as they stand";
}

TEST_F(EntryWatchTest, TheKnownListsAreStoredByEveryWayOfClosing)
{
    struct Case
    {
        const char* what;
        uint32_t msg; // 0: the close command
    };
    const Case cases[] = {{"close", 0},
                          {"forced exit", MYWM_EXIT},
                          {"end of the session", platform::kMsgQueryEndSession}};
    int round = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_dlg.reset();
        m_warnings = FakeWarnings();
        m_view.endCode = -1;
        StartWatching();
        const std::string entry = "Eintrag " + std::to_string(++round);
        Outside({"create", entry, "0301234"});
        SetLevel(CSettings::kRasEntryWatch, "0"); // taken as known without a warning
        m_dlg->OnTimer(IDT_RASENTRY_WATCH);
        SetLevel(CSettings::kRasEntryWatch, "2");
        const std::string odd = "Start\t\t\tx\nFremd *###* y";
        WriteRun(RegRoot::CurrentUser, kRun, odd + std::to_string(round), "/bin/true");
        SetLevel(CSettings::kAutoStartWatch, "1");
        m_dlg->OnTimer(IDT_AUTOSTART_WATCH);
        ASSERT_EQ(m_warnings.autostart.size(), 1u);
        m_warnings.autostart.back().view->Click(A::kTakeOver);
        if (c.msg)
            m_dlg->OnMessage(c.msg, 0, 0);
        else
            m_dlg->OnCancel();
        EXPECT_EQ(m_view.endCode, main_ids::kCancel);

        // the next start knows both and reports nothing
        m_dlg.reset();
        m_warnings = FakeWarnings();
        StartWatching();
        EXPECT_TRUE(m_warnings.network.empty());
        EXPECT_TRUE(m_warnings.autostart.empty());
        EXPECT_EQ(m_dlg->GetKnownRasEntries().count(entry), 1u);
        const auto& known = m_dlg->GetKnownAutostart();
        EXPECT_TRUE(std::any_of(known.begin(), known.end(),
                                [&](const auto& item)
                                { return item->GetName() == odd + std::to_string(round); }));
    }
}

// Posts a message to the main dialog when its timer falls due, as the user's
// click, the session's end or the updater's request arrives during a scan.
class EndAt : public platform::Window
{
  public:
    EndAt(CDalvano2xDlg& dlg, uint32_t msg, uint32_t afterMs) : m_dlg(dlg), m_msg(msg)
    {
        platform::GetLoop()->SetTimer(this, 1, afterMs);
    }
    ~EndAt() override { platform::GetLoop()->Forget(this); }
    void OnTimer(uint32_t id) override
    {
        platform::GetLoop()->KillTimer(this, id);
        postedAt = platform::TickMs();
        platform::GetLoop()->Post(&m_dlg, m_msg, 0, 0);
    }
    uint64_t postedAt = 0;

  private:
    CDalvano2xDlg& m_dlg;
    uint32_t m_msg;
};

// The entries "Eintrag 0000" on, each with its number from the format, as
// the service keeps them, in one write.
void PutEntries(int count, const char* numberFormat)
{
    DvRasEntry record = dialtest::ReadEntry("Vorlage");
    platform::RasStateStore store(platform::RasStateStore::Mode::Write);
    ASSERT_TRUE(store.Ok());
    for (int i = 0; i < count; ++i)
    {
        std::snprintf(record.localNumber, sizeof record.localNumber, numberFormat, i);
        ASSERT_EQ(
            0u, platform::RasPutEntry(store.State(), platform::FormatC("Eintrag %04d", i), record));
    }
    ASSERT_TRUE(store.Commit());
}

// The numbers of the known entries that begin with the digits.
size_t KnownWith(const CDalvano2xDlg::CKnownRasEntries& entries, const std::string& digits)
{
    return std::count_if(entries.begin(), entries.end(),
                         [&](const auto& entry)
                         { return entry.second.Joined().rfind(digits, 0) == 0; });
}

// "Beenden" 5 s into a scan of 1,000 entries (the pauses between the entries
// alone take 250 s): the program ends within a second, and the entries the
// scan found changed do not become known, neither in memory nor as stored.
TEST_F(EntryWatchTest, TheProgramsEndStopsTheScanAtOnce)
{
    const struct
    {
        const char* what;
        uint32_t msg;
    } cases[] = {{"close", platform::kMsgClose},
                 {"end of the session", platform::kMsgQueryEndSession},
                 {"forced exit", MYWM_EXIT}};
    Outside({"create", "Vorlage", "0300000"});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_dlg.reset();
        m_warnings = FakeWarnings();
        m_view.endCode = -1;
        PutEntries(1000, "030%07d");
        StartFirstTime();
        ASSERT_EQ(KnownWith(m_dlg->GetKnownRasEntries(), "030"), 1001u);
        SetLevel(CSettings::kRasEntryWatch, "0"); // a whole scan takes every change as known
        PutEntries(1000, "040%07d");
        EndAt end(*m_dlg, c.msg, 5000);
        m_dlg->OnTimer(IDT_RASENTRY_WATCH);
        ASSERT_NE(end.postedAt, 0u);
        EXPECT_LT(platform::TickMs() - end.postedAt, 1000u) << "after the end message";
        EXPECT_EQ(m_view.endCode, main_ids::kCancel);
        EXPECT_EQ(KnownWith(m_dlg->GetKnownRasEntries(), "040"), 0u);
        EXPECT_EQ(KnownWith(m_dlg->GetKnownRasEntries(), "030"), 1001u);
        std::string text;
        ASSERT_TRUE(Settings().ReadProtectedItem(CSettings::kRasEntries,
                                                 Settings().GetProtectionPassphrase(), text));
        CRasEntryList stored;
        ASSERT_TRUE(CSettings::ParseRasEntries(text, stored));
        EXPECT_EQ(std::count_if(stored.begin(), stored.end(),
                                [](const auto& item)
                                { return item->GetNumber().rfind("040", 0) == 0; }),
                  0);
        EXPECT_EQ(stored.size(), 1001u);
    }
}

class AutostartWatchTest : public DialerWatchTest
{
  protected:
    FakeWarnings::Open<A>* WatchAutostart()
    {
        const size_t before = m_warnings.autostart.size();
        m_dlg->OnTimer(IDT_AUTOSTART_WATCH);
        EXPECT_LE(m_warnings.autostart.size(), before + 1);
        return m_warnings.autostart.size() > before ? &m_warnings.autostart.back() : nullptr;
    }
};

TEST_F(AutostartWatchTest, NewItemsAreReportedUntilTakenOver)
{
    WriteRun(RegRoot::CurrentUser, kRun, "Tray", "/usr/bin/tray -q");
    const std::string note = StartupFile(7, "Notiz.desktop");
    StartFirstTime();
    EXPECT_TRUE(m_warnings.autostart.empty()) << "the first start takes what is there";
    EXPECT_EQ(m_dlg->GetKnownAutostart().size(), 2u);

    // a value too long for the old buffers neither ends the key nor is cut
    const std::string longCommand = "/opt/" + std::string(600, 'l');
    WriteRun(RegRoot::CurrentUser, kRun, "Lang", longCommand);
    WriteRun(RegRoot::CurrentUser, kRun, "Dialer", "/tmp/dialer -s");
    WriteRun(RegRoot::LocalMachine, kRunOnce, "Einmal", "/tmp/once");
    const std::string user = StartupFile(7, "Neu.desktop");
    const std::string common = StartupFile(6, "Neu.desktop");
    const std::vector<std::string> expected = {
        "Einmal|/tmp/once|" + CAutostartListEditor::SourceText(1),
        "Lang|" + longCommand.substr(0, 511) + "|" + kUserRun,
        "Dialer|/tmp/dialer -s|" + std::string(kUserRun),
        "Neu|" + common + "|" + CAutostartItem::GetSourceFolder(6),
        "Neu|" + user + "|" + CAutostartItem::GetSourceFolder(7),
    };
    auto* first = WatchAutostart();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Rows(*first), expected);
    EXPECT_EQ(first->view->GetRowImage(A::kList, 0), A::kImageRegistry);
    EXPECT_EQ(first->view->GetRowImage(A::kList, 4), A::kImageFolder);
    EXPECT_EQ(first->view->GetCaption(), "\xC4nderung des Autostart-Men\xFCs");
    auto* second = WatchAutostart();
    ASSERT_NE(second, nullptr) << "not taken over: reported again";
    EXPECT_EQ(Rows(*second), expected);
    second->view->Click(A::kAbort);
    EXPECT_TRUE(second->view->IsEnded());

    // "Übernehmen" takes what its warning showed, not what came since
    const std::string later = StartupFile(7, "Spaeter.desktop");
    m_warnings.autostart.front().view->Click(A::kTakeOver);
    auto* third = WatchAutostart();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(Rows(*third), std::vector<std::string>{"Spaeter|" + later + "|" +
                                                     CAutostartItem::GetSourceFolder(7)});
    third->view->Click(A::kTakeOver);
    EXPECT_EQ(WatchAutostart(), nullptr);

    // a removed item drops out of the known list
    ASSERT_TRUE(platform::RemoveFile(note));
    EXPECT_EQ(WatchAutostart(), nullptr);
    for (const auto& item : m_dlg->GetKnownAutostart())
        EXPECT_NE(item->GetPath(), note);
    // the autostart watch off
    SetLevel(CSettings::kAutoStartWatch, "0");
    StartupFile(7, "Noch.desktop");
    EXPECT_EQ(WatchAutostart(), nullptr);
}

TEST_F(AutostartWatchTest, TheExpertDeletesTheListedFileOrValue)
{
    StartWatching();
    const std::string named = StartupFile(7, "Gut.desktop");
    const std::string listed = StartupFile(7, "Gut.desktop x");
    WriteRun(RegRoot::CurrentUser, kRun, "Dialer", "/tmp/dialer");
    WriteRun(RegRoot::CurrentUser, kRun, "Weg", "/tmp/weg");
    auto* warning = WatchAutostart();
    ASSERT_NE(warning, nullptr);
    platform::HeadlessDialogView& view = *warning->view;
    ASSERT_EQ(view.GetRowCount(A::kList), 4);
    EXPECT_FALSE(view.IsItemShown(A::kDeleteFile));
    EXPECT_FALSE(view.IsItemShown(A::kDeleteValue));

    m_prompter.Script({PromptAnswer::No, PromptAnswer::Yes});
    view.Click(A::kExpert);
    EXPECT_FALSE(view.IsChecked(A::kExpert)) << "answered No";
    EXPECT_FALSE(view.IsItemShown(A::kDeleteFile));
    view.Click(A::kExpert);
    EXPECT_TRUE(view.IsChecked(A::kExpert));
    EXPECT_TRUE(view.IsItemShown(A::kDeleteFile));
    EXPECT_TRUE(view.IsItemShown(A::kDeleteValue));
    EXPECT_EQ(m_prompter.Questions().back().request.text, platform::ProgramString(5125));
    EXPECT_EQ(m_prompter.Questions().back().request.caption, "Korvex Dalvano 3.0");

    auto rowOf = [&](const std::string& text, int column)
    {
        for (int row = 0; row < view.GetRowCount(A::kList); ++row)
            if (view.GetRowText(A::kList, row, column) == text)
                return row;
        return -1;
    };
    // the file listed as "Gut.desktop x", not "Gut.desktop" that a command
    // line cut at its last blank would give
    ASSERT_NE(rowOf(listed, 1), -1);
    view.ClickRow(A::kList, rowOf(listed, 1));
    EXPECT_TRUE(view.IsItemEnabled(A::kDeleteFile));
    EXPECT_FALSE(view.IsItemEnabled(A::kDeleteValue));
    view.Click(A::kDeleteFile);
    EXPECT_FALSE(platform::FileExists(listed));
    EXPECT_TRUE(platform::FileExists(named));
    EXPECT_EQ(rowOf(listed, 1), -1);

    view.ClickRow(A::kList, rowOf("Dialer", 0));
    EXPECT_TRUE(view.IsItemEnabled(A::kDeleteValue));
    view.Click(A::kDeleteValue);
    std::string command;
    EXPECT_EQ(platform::Registry::ReadText(RegRoot::CurrentUser, kRun, "Dialer", command),
              platform::RegResult::NotFound);
    EXPECT_EQ(rowOf("Dialer", 0), -1);

    // a value gone meanwhile: said so, and the row stays
    ASSERT_EQ(platform::Registry::DeleteValue(RegRoot::CurrentUser, kRun, "Weg"),
              platform::RegResult::Success);
    m_prompter.Script({PromptAnswer::Ok});
    view.ClickRow(A::kList, rowOf("Weg", 0));
    view.Click(A::kDeleteValue);
    EXPECT_NE(rowOf("Weg", 0), -1);
    EXPECT_EQ(m_prompter.Questions().back().request.text,
              std::string("Eintrag ") + kUserRun + "\\Weg konnte nicht gel\xF6scht werden");
    EXPECT_EQ(m_prompter.Questions().back().request.caption, "Fehler");

    view.Click(A::kAbort);
    EXPECT_EQ(Settings().GetExpertMode(), 1) << "kept for the run";
}

// Known lists far larger than 64 KiB come back whole at the next start, so
// what a dialer added while the program was off is reported then; and a
// stored list that cannot be read makes the next start report everything,
// never take it as known.
TEST_F(AutostartWatchTest, WhatCameWhileTheProgramWasOffIsReportedAtTheNextStart)
{
    const std::string folder = CAutostartItem::GetSourceFolder(7);
    ASSERT_TRUE(platform::MakeDirectories(folder));
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(WriteRawFile(folder + "/Programm mit einem langen Namen " + std::to_string(i) +
                                 ".desktop"));
    auto restart = [this]
    {
        m_dlg->OnCancel();
        m_dlg.reset();
        m_warnings = FakeWarnings();
        StartWatching();
    };
    StartFirstTime();
    EXPECT_TRUE(m_warnings.autostart.empty()) << "the first start takes them as they are";
    restart();
    EXPECT_EQ(m_dlg->GetKnownAutostart().size(), 1000u);
    EXPECT_TRUE(m_warnings.autostart.empty());

    m_dlg->OnCancel();
    m_dlg.reset();
    ASSERT_TRUE(WriteRawFile(folder + "/Dialer.desktop")); // while the program is off
    m_warnings = FakeWarnings();
    StartWatching();
    ASSERT_EQ(m_warnings.autostart.size(), 1u);
    EXPECT_EQ(Rows(m_warnings.autostart[0]),
              std::vector<std::string>{"Dialer|" + folder + "/Dialer.desktop|" + folder});

    // the stored list damaged: everything is reported, nothing taken as known
    m_dlg->OnCancel();
    m_dlg.reset();
    CSettings settings;
    const std::string name =
        settings.ProtectedValueName(CSettings::kMyAutostart, settings.GetProtectionPassphrase());
    const std::string subKey =
        std::string(CRegistry::kUserKeyPath) + "\\" + CRegistry::kProtectedSubKey;
    ASSERT_EQ(platform::Registry::WriteBinary(RegRoot::CurrentUser, subKey, name,
                                              std::string(CSettings::kMaxProtectedBytes + 1, 'x')),
              platform::RegResult::Success);
    m_warnings = FakeWarnings();
    StartWatching();
    ASSERT_EQ(m_warnings.autostart.size(), 1u);
    EXPECT_EQ(m_warnings.autostart[0].view->GetRowCount(A::kList), 1001);
}

// A first run that never ends normally (killed, a crash) has stored its
// lists already, so the next start finds none of them gone.
TEST_F(DialerWatchTest, AFirstRunThatIsKilledLeavesItsListsForTheNextStart)
{
    Outside({"create", "Alt", "0301111"});
    StartFirstTime();
    m_dlg.reset(); // nothing stored on the way out
    m_warnings = FakeWarnings();
    StartWatching();
    EXPECT_TRUE(m_prompter.Questions().empty()) << BoxTexts();
    EXPECT_TRUE(m_warnings.network.empty());
    EXPECT_EQ(m_dlg->GetKnownRasEntries().count("Alt"), 1u);
}

// A dialer empties, deletes or cuts one of the lists while the program is
// off, and adds its entry and its Run value meanwhile. Once the setup has
// finished, that is no first start: the next start tells the user, keeps
// nothing of the list, and reports what it finds (every item once, the
// program's own shortcut excepted); the user's answers store the list again.
TEST_F(DialerWatchTest, AListEmptiedOrDeletedWhileTheProgramWasOffIsNoFirstStart)
{
    enum class How
    {
        Emptied,
        Deleted,
        Cut,
    };
    struct Case
    {
        const char* list;
        How how;
        const char* told; // in the box
    };
    const Case cases[] = {
        {CSettings::kRasEntries, How::Emptied, "- die bekannten DF\xDC-Verbindungen\n"},
        {CSettings::kRasEntries, How::Deleted, "- die bekannten DF\xDC-Verbindungen\n"},
        {CSettings::kRasEntries, How::Cut, "- die bekannten DF\xDC-Verbindungen\n"},
        {CSettings::kMyAutostart, How::Emptied, "- die bekannten Autostart-Eintr\xE4ge\n"},
        {CSettings::kMyAutostart, How::Deleted, "- die bekannten Autostart-Eintr\xE4ge\n"},
        {CSettings::kMyAutostart, How::Cut, "- die bekannten Autostart-Eintr\xE4ge\n"},
        {CSettings::kValidRasEntries, How::Emptied, "- die zugelassenen DF\xDC-Verbindungen\n"},
        {CSettings::kValidRasEntries, How::Deleted, "- die zugelassenen DF\xDC-Verbindungen\n"},
        {CSettings::kValidRasEntries, How::Cut, "- die zugelassenen DF\xDC-Verbindungen\n"},
    };
    const std::string subKey =
        std::string(CRegistry::kUserKeyPath) + "\\" + CRegistry::kProtectedSubKey;
    const std::string note = StartupFile(7, "Notiz.desktop");
    Outside({"create", "Eigen", "0301234"});
    // the first start: what is there is known, the assigned entry allowed
    StartFirstTime();
    ASSERT_TRUE(m_dlg->GetController()->GetAssignmentStore().Add("id-1", "Eigen", 46000.0));
    Settings().StoreProtectedItem(CSettings::kValidRasEntries,
                                  CProtectedRecords::MakeRecord({"Eigen", "0301234", "1"}));
    Settings().SetAutostartLink(true);
    ASSERT_TRUE(Settings().HasAutostartLink());
    const auto ownItem = Settings().OwnAutostartItem();
    ASSERT_NE(ownItem, nullptr);
    const std::string own = ownItem->GetPath();
    ASSERT_TRUE(m_prompter.Questions().empty()) << BoxTexts();
    ASSERT_TRUE(m_warnings.network.empty() && m_warnings.autostart.empty());
    auto restart = [this]
    {
        m_dlg->OnCancel();
        m_dlg.reset();
        m_warnings = FakeWarnings();
        StartWatching();
    };
    auto entryWarnings = [this]
    {
        std::vector<std::string> entries;
        for (const auto& w : m_warnings.network)
            if (w.dialog->GetKind() == D::kKindEntry)
                entries.push_back(w.dialog->GetEntry());
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    // a line of the assigned entry dialled from outside: warned about when not allowed
    auto eigenIsWarned = [this]
    {
        Outside({"dial", "Eigen"});
        const size_t before = WarningsAbout("Eigen").size();
        WatchConnections();
        const bool warned = WarningsAbout("Eigen").size() > before;
        if (Line("Eigen"))
            Outside({"hangup", "Eigen"});
        WatchConnections();
        return warned;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.list) + " " + std::to_string(static_cast<int>(c.how)));
        const size_t boxes = m_prompter.Questions().size();
        restart();
        // as the program left them: nothing to tell, nothing new
        ASSERT_EQ(m_prompter.Questions().size(), boxes) << BoxTexts();
        ASSERT_TRUE(m_warnings.network.empty()) << entryWarnings().size();
        ASSERT_TRUE(m_warnings.autostart.empty());
        ASSERT_FALSE(eigenIsWarned());

        m_dlg->OnCancel();
        m_dlg.reset();
        // the dialer, while the program is off
        Outside({"create", "Dialer", "123456", "--area", "900"});
        WriteRun(RegRoot::CurrentUser, kRun, "Dialer", "/tmp/dialer -s");
        CSettings settings;
        const std::string name =
            settings.ProtectedValueName(c.list, settings.GetProtectionPassphrase());
        std::string stored;
        ASSERT_EQ(platform::Registry::ReadBinary(RegRoot::CurrentUser, subKey, name, stored),
                  platform::RegResult::Success);
        const platform::RegResult damaged =
            c.how == How::Deleted
                ? platform::Registry::DeleteValue(RegRoot::CurrentUser, subKey, name)
                : platform::Registry::WriteBinary(
                      RegRoot::CurrentUser, subKey, name,
                      c.how == How::Cut ? stored.substr(0, stored.size() / 2) : "");
        ASSERT_EQ(damaged, platform::RegResult::Success);

        m_warnings = FakeWarnings();
        m_prompter.Script({PromptAnswer::Ok});
        StartWatching();
        ASSERT_EQ(m_prompter.Questions().size(), boxes + 1) << BoxTexts();
        const auto box = m_prompter.Questions().back().request;
        EXPECT_NE(box.text.find("besch\344digt oder entfernt"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(c.told), std::string::npos) << box.text;
        EXPECT_EQ(box.icon, platform::PromptIcon::Warning);
        const bool entries = c.list == std::string(CSettings::kRasEntries);
        const bool autostart = c.list == std::string(CSettings::kMyAutostart);
        EXPECT_EQ(entryWarnings(), entries ? (std::vector<std::string>{"Dialer", "Eigen"})
                                           : std::vector<std::string>{"Dialer"});
        ASSERT_EQ(m_warnings.autostart.size(), 1u) << "one warning";
        const std::vector<std::string> rows = Rows(m_warnings.autostart[0]);
        std::vector<std::string> expected = {"Dialer|/tmp/dialer -s|" + std::string(kUserRun)};
        if (autostart)
            expected.push_back("Notiz|" + note + "|" + CAutostartItem::GetSourceFolder(7));
        EXPECT_EQ(rows, expected) << "the own shortcut " << own << " is no news";
        EXPECT_EQ(Settings().GetValidRasEntries().empty(),
                  c.list == std::string(CSettings::kValidRasEntries));

        // the user judges: the list is stored again from the answers
        for (auto& w : m_warnings.network)
            w.view->Click(D::kAllowAlways);
        m_warnings.autostart[0].view->Click(A::kTakeOver);
        if (eigenIsWarned())
            m_warnings.network.back().view->Click(D::kAllowAlways);
        restart();
        EXPECT_EQ(m_prompter.Questions().size(), boxes + 1) << "no new telling: " << BoxTexts();
        EXPECT_TRUE(m_warnings.network.empty());
        EXPECT_TRUE(m_warnings.autostart.empty());
        EXPECT_FALSE(eigenIsWarned());

        // the dialer's things gone again for the next case
        Outside({"delete", "Dialer"});
        ASSERT_EQ(platform::Registry::DeleteValue(RegRoot::CurrentUser, kRun, "Dialer"),
                  platform::RegResult::Success);
    }
}

// A damaged list of the allowed entries is told once: the user who deletes
// or ignores what is reported allows nothing, and the next start is quiet.
TEST_F(DialerWatchTest, ADamagedAllowedListIsToldOnceWhateverTheAnswers)
{
    const std::string subKey =
        std::string(CRegistry::kUserKeyPath) + "\\" + CRegistry::kProtectedSubKey;
    StartFirstTime();
    const size_t boxes = m_prompter.Questions().size();
    m_dlg->OnCancel();
    m_dlg.reset();
    Outside({"create", "Dialer", "123456", "--area", "900"});
    CSettings settings;
    ASSERT_EQ(platform::Registry::WriteBinary(
                  RegRoot::CurrentUser, subKey,
                  settings.ProtectedValueName(CSettings::kValidRasEntries,
                                              settings.GetProtectionPassphrase()),
                  ""),
              platform::RegResult::Success);

    m_warnings = FakeWarnings();
    m_prompter.Script({PromptAnswer::Ok});
    StartWatching();
    ASSERT_EQ(m_prompter.Questions().size(), boxes + 1) << BoxTexts();
    ASSERT_EQ(WarningsAbout("Dialer").size(), 1u);
    WarningsAbout("Dialer").front()->view->Click(D::kDeleteEntry);

    m_dlg->OnCancel();
    m_dlg.reset();
    m_warnings = FakeWarnings();
    StartWatching();
    EXPECT_EQ(m_prompter.Questions().size(), boxes + 1) << "told once: " << BoxTexts();
    EXPECT_TRUE(m_warnings.network.empty());
    EXPECT_TRUE(Settings().GetValidRasEntries().empty()) << "nothing became allowed";
}

// A startup file whose name holds "\\" or "..": the warning lists it as it
// is and "Datei löschen" deletes just it, never the file its name would
// lead to elsewhere. A link that loops or leads nowhere is deleted itself;
// a folder stays, and the warning says why.
TEST_F(AutostartWatchTest, DeleteRemovesExactlyTheListedFile)
{
    const std::string folder = CAutostartItem::GetSourceFolder(7);
    ASSERT_TRUE(platform::MakeDirectories(folder));
    const std::string parent = platform::DirName(folder);
    const std::string victim = parent + "/Opfer.txt", own = folder + "/Notiz.desktop";
    ASSERT_TRUE(WriteRawFile(victim));
    ASSERT_TRUE(WriteRawFile(own)); // the user's own, known from the start
    StartWatching();
    MakeHostileStartupFiles(folder);
    Settings().SetExpertMode(1);
    auto* warning = WatchAutostart();
    ASSERT_NE(warning, nullptr);
    platform::HeadlessDialogView& view = *warning->view;
    auto rowOf = [&](const std::string& path)
    {
        for (int row = 0; row < view.GetRowCount(A::kList); ++row)
            if (view.GetRowText(A::kList, row, 1) == path)
                return row;
        return -1;
    };
    const auto& cases = HostileStartupFiles();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        const int row = rowOf(path);
        ASSERT_NE(row, -1) << "listed by its own name";
        view.ClickRow(A::kList, row);
        const size_t boxes = m_prompter.Questions().size();
        m_prompter.Script({PromptAnswer::Ok});
        view.Click(A::kDeleteFile);
        EXPECT_EQ(IsGone(path), c.deleted);
        EXPECT_EQ(rowOf(path) == -1, c.deleted);
        ASSERT_EQ(m_prompter.Questions().size(), boxes + (c.deleted ? 0 : 1));
        if (!c.deleted)
        {
            EXPECT_EQ(m_prompter.Questions().back().request.text,
                      "Die Datei " + path + " konnte nicht gel\xF6scht werden\n\n" + c.why);
        }
    }
    EXPECT_TRUE(platform::FileExists(victim));
    EXPECT_TRUE(platform::FileExists(own));
}
} // namespace
} // namespace ui_core_test
