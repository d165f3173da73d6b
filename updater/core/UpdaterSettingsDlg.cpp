/*
 * Shows and stores the choice to start the agent at logon, and keeps a startup shortcut in step
 * with it. OnInitDialog loads the check box from the registry; OnControl passes a click on OK to
 * OnOK, which writes the value, makes or removes the shortcut and then closes the dialog. SetView
 * must come first, since without a view OnInitDialog and OnOK do nothing.
 */
#include "updater/core/UpdaterSettingsDlg.h"

#include "platform/base/Files.h"
#include "platform/base/ProgramFiles.h"
#include "platform/shell/Shell.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UpdaterFolders.h"
#include "updater/core/UpdaterRegistry.h"

namespace
{
constexpr const char* kMachineKey = "SOFTWARE\\KORVX\\Dalvano2.0";

std::string LinkIn(std::string folder)
{
    // Trailing separators of either kind go, but a single "/" stays, so the root does not turn
    // into the empty text that means "no folder".
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder.empty() ? std::string()
                          : platform::JoinPath(folder, CUpdaterSettingsDlg::kLinkName);
}
} // namespace

void CUpdaterSettingsDlg::OnInitDialog()
{
    if (!m_pView)
        return;
    m_pView->SetCheck(kIdAutoStart, CUpdaterRegistry::ReadDword(platform::RegRoot::CurrentUser,
                                                                kSettingsKey, "AutoStart", 0) != 0);
}

std::string CUpdaterSettingsDlg::MachineStartupFolder() const
{
    return m_app.m_nOsClass == 1 ? GetUserShellFolder("Startup")
                                 : GetCommonShellFolder("Common Startup");
}

std::string CUpdaterSettingsDlg::UserStartupFolder()
{
    return GetUserShellFolder("Startup");
}

void CUpdaterSettingsDlg::WriteStartupEntry()
{
    const std::string folder =
        CUpdaterRegistry::ReadString(platform::RegRoot::LocalMachine, kMachineKey, "PATH", "");
    // without an installation there is nothing the entry could start
    if (folder.empty())
        return;
    const std::string target = platform::InstalledFilePath(folder, "TolviUpd.exe");
    const std::string machine = LinkIn(MachineStartupFolder());
    if (!machine.empty() && platform::CreateShortcut(machine, target, "-p", ""))
        return;
    const std::string user = LinkIn(UserStartupFolder());
    // When m_nOsClass is 1, both links have the same path, and a creation that has just failed is
    // not tried again.
    if (!user.empty() && user != machine)
        platform::CreateShortcut(user, target, "-p", "");
}

void CUpdaterSettingsDlg::RemoveStartupEntry()
{
    // Both folders are cleared because WriteStartupEntry may have used either one, depending on
    // whether the first could be written at the time.
    for (const std::string& link : {LinkIn(MachineStartupFolder()), LinkIn(UserStartupFolder())})
        if (!link.empty())
            platform::RemoveShortcut(link);
}

void CUpdaterSettingsDlg::OnOK()
{
    if (!m_pView)
        return;
    const bool on = m_pView->IsChecked(kIdAutoStart);
    CUpdaterRegistry::WriteDword(platform::RegRoot::CurrentUser, kSettingsKey, "AutoStart",
                                 on ? 1 : 0);
    if (on)
        WriteStartupEntry();
    else
        RemoveStartupEntry();
    m_pView->EndDialog(platform::kIdOk);
}

bool CUpdaterSettingsDlg::OnControl(const platform::ControlEvent& event)
{
    // Other events answer false, which marks them as not handled here.
    if (event.id == platform::kIdOk && event.action == platform::ControlAction::Click)
    {
        OnOK();
        return true;
    }
    return false;
}
