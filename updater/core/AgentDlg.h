#pragma once
#include "platform/loop/Window.h"

#include <cstdint>
#include <memory>

namespace platform
{
class MessageLoop;
}
class CAgentTray;
class CUpdaterApp;

// The resident agent ("-p"): no window of its own, an icon in the
// notification area with the menu "Optionen" / "Beenden", and an update run
// 10 ms after its start and then again 30 minutes after a run that ended
// without success, 5 hours after any other. Its end ends the program.
class CAgentDlg : public platform::Window
{
  public:
    static constexpr uint32_t kTimerRun = 1;
    static constexpr uint32_t kFirstRunMs = 10;
    static constexpr uint32_t kRetryMs = 1800000;
    static constexpr uint32_t kNextRunMs = 18000000;
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdTest = 3;
    static constexpr int kIconTray = 139;
    static constexpr int kMenuTray = 140;
    static constexpr int kCmdOptions = 40003;
    static constexpr int kCmdExit = 40004;

    CAgentDlg(CUpdaterApp& app, platform::MessageLoop& loop);
    ~CAgentDlg() override;

    // The icon, and the first run's timer.
    void OnInitDialog();
    void OnTimer(uint32_t id) override;
    // A command of the tray menu or of the (never shown) window's buttons.
    void OnCommand(int id);
    void OnTest();
    void OnOptions();
    void OnExit();
    // The end of the agent window: no timer is armed any more, the icon
    // goes, and the program's loop ends.
    void DestroyWindow();
    bool IsDestroyed() const { return m_bStop; }

    void CreateTrayIcon();
    CAgentTray* GetTray() const { return m_pTray.get(); }

  protected:
    // One update run of the application; result as RunUpdate's.
    virtual int RunUpdate(int& result);

  private:
    void OnDestroy();

    CUpdaterApp& m_app;
    platform::MessageLoop& m_loop;
    std::unique_ptr<CAgentTray> m_pTray;
    // set at the window's end: a run that returns then arms no timer
    bool m_bStop = false;
};
