/*
 * Fixture helpers that start the main dialog with recorded warnings, change the phonebook and
 * lines through the dialer tool, and collect what the watches reported. A test starts the dialog
 * first, then acts from outside, then fires a watch and reads m_warnings, which also keeps closed
 * warnings.
 */
#include "DialerWatchTestSupport.h"

#include "platform/base/Files.h"
#include "platform/ras/testsupport/DialTestSupport.h"
#include "platform/registry/Registry.h"

#include <cstring>

namespace ui_core_test
{
void DialerWatchTest::StartWatching()
{
    Start({}, false);
    // Must come before OnInitDialog, which can already open warnings about what changed while the
    // program was off.
    m_dlg->SetWarningWindows(&m_warnings);
    ASSERT_TRUE(m_dlg->OnInitDialog()) << BoxTexts();
}

void DialerWatchTest::StartFirstTime()
{
    using platform::Registry;
    using platform::RegRoot;
    // The value has to exist beforehand: NotFound fails here, while the protected lists below may
    // be missing.
    ASSERT_EQ(Registry::DeleteValue(RegRoot::CurrentUser, CRegistry::kUserKeyPath,
                                    "DefaultDFUDeviceName"),
              platform::RegResult::Success);
    CSettings settings;
    const std::string subKey =
        std::string(CRegistry::kUserKeyPath) + "\\" + CRegistry::kProtectedSubKey;
    for (const char* item :
         {CSettings::kRasEntries, CSettings::kMyAutostart, CSettings::kValidRasEntries})
    {
        const platform::RegResult gone = Registry::DeleteValue(
            RegRoot::CurrentUser, subKey,
            settings.ProtectedValueName(item, settings.GetProtectionPassphrase()));
        ASSERT_TRUE(gone == platform::RegResult::Success || gone == platform::RegResult::NotFound);
    }
    m_view.runSetupWizard = [](CWzdSheetOption&)
    {
        WriteUserValue("DefaultDFUDeviceName", "Standardmodem"); // stored last by its finish
        return platform::kIdWizardFinish;
    };
    StartWatching();
    // Reached even if StartWatching fails, since a failed ASSERT returns only from the function it
    // stands in.
    m_view.runSetupWizard = nullptr;
}

void DialerWatchTest::SetLevel(const char* item, const char* level)
{
    Settings().StoreProtectedItem(item, level);
}

void DialerWatchTest::Outside(const std::vector<std::string>& args)
{
    std::string output;
    ASSERT_EQ(0, dialtest::RunTool(args, &output)) << args[0] << ": " << output;
}

// A line still being dialled gives 0 too, as only the connected state counts.
DvRasConn DialerWatchTest::Line(const std::string& entry)
{
    for (const DvRasConnection& c : dialtest::Connections())
        if (entry == c.entryName && dialtest::StatusOf(c.handle).state == DVRAS_STATE_CONNECTED)
            return c.handle;
    return 0;
}

void DialerWatchTest::ExpectJudged(const std::string& entry, const std::string& number,
                                   bool suspicious)
{
    Outside({"dial", entry, "--number", number});
    ASSERT_NE(Line(entry), 0u);
    // Earlier warnings about the entry stay in the list, so only the difference counts: 2 before
    // and 3 after is one new warning.
    const size_t warnings = WarningsAbout(entry).size();
    WatchConnections();
    EXPECT_EQ(WarningsAbout(entry).size() - warnings, suspicious ? 1u : 0u);
    EXPECT_EQ(Line(entry) == 0, suspicious);
    if (Line(entry))
        Outside({"hangup", entry});
    // Lets the watch run once more with the line down, before the next call dials.
    WatchConnections();
}

std::vector<FakeWarnings::Open<CNetworkChangeDlg>*>
DialerWatchTest::WarningsAbout(const std::string& entry)
{
    // The pointers lead into m_warnings.network, so a further warning can make them dangling;
    // fetch them again after each watch.
    std::vector<FakeWarnings::Open<CNetworkChangeDlg>*> found;
    for (auto& warning : m_warnings.network)
        if (warning.dialog->GetEntry() == entry)
            found.push_back(&warning);
    return found;
}

std::string DialerWatchTest::StartupFile(int type, const std::string& name)
{
    const std::string folder = CAutostartItem::GetSourceFolder(type);
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(platform::MakeDirectories(folder));
    const std::string path = platform::JoinPath(folder, name);
    EXPECT_TRUE(platform::AtomicReplace(path, "[Desktop Entry]\nType=Application\nExec=x\n"));
    return path;
}

std::vector<std::string> DialerWatchTest::Rows(const FakeWarnings::Open<CAutostartChangeDlg>& w)
{
    std::vector<std::string> rows;
    const platform::DialogView& view = *w.view;
    for (int row = 0; row < view.GetRowCount(CAutostartChangeDlg::kList); ++row)
        rows.push_back(view.GetRowText(CAutostartChangeDlg::kList, row, 0) + "|" +
                       view.GetRowText(CAutostartChangeDlg::kList, row, 1) + "|" +
                       view.GetRowText(CAutostartChangeDlg::kList, row, 2));
    return rows;
}
} // namespace ui_core_test
