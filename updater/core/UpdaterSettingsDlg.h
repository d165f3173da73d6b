#pragma once
#include "platform/loop/DialogView.h"

#include <string>

class CUpdaterApp;

// "Einstellungen" of the agent: whether the agent starts at logon. OK keeps
// the choice and makes or removes the startup entry "Tolvi Updater" that
// starts the installed updater with "-p".
class CUpdaterSettingsDlg : public platform::DialogHandler
{
  public:
    static constexpr int kIdAutoStart = 524;
    static constexpr const char* kSettingsKey = "Software\\KORVX\\Dalvano\\Settings\\TolviUpd";
    static constexpr const char* kLinkName = "Tolvi Updater.lnk";

    explicit CUpdaterSettingsDlg(CUpdaterApp& app) : m_app(app) {}

    void SetView(platform::DialogView* view) { m_pView = view; }
    void OnInitDialog();
    void OnOK();
    bool OnControl(const platform::ControlEvent& event) override;

    // The startup folders the entry goes into: the machine's (all users;
    // the user's own on systems of one user), and the user's own where the
    // machine's cannot be written.
    std::string MachineStartupFolder() const;
    static std::string UserStartupFolder();

  private:
    void WriteStartupEntry();
    void RemoveStartupEntry();

    CUpdaterApp& m_app;
    platform::DialogView* m_pView = nullptr;
};
