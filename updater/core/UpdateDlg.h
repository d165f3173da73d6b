#pragma once
#include "platform/loop/DialogView.h"
#include "platform/loop/Window.h"
#include "updater/core/InstallThread.h"
#include "updater/core/ModuleList.h"
#include "updater/core/UninstallThread.h"

#include <cstdint>
#include <string>

namespace platform
{
class MessageLoop;
}
class CUpdaterApp;

// "%d kB" of the bytes divided by 1024, as the updater's windows show sizes.
std::string KiloByteText(int64_t bytes);

// The update dialog: offers the update with its download size and the
// module list's installation notice, runs the install or the removal on its
// worker with a progress bar and a status line, and shows the result. The
// workers report by messages to it; it stays open until the user closes it.
class CUpdateDlg : public platform::Window, public platform::DialogHandler
{
  public:
    static constexpr int kIdCancel = 2;
    static constexpr int kIdUpdate = 500;
    static constexpr int kIdProgress = 507;
    static constexpr int kIdStatus = 508;
    static constexpr int kIdDetails = 509;
    static constexpr int kIdUninstallPicture = 510;
    static constexpr int kIdInstallPicture = 511;
    static constexpr int kIdPrompt = 512;
    static constexpr int kIdNoticeLink = 523;
    static constexpr int kIdNoticeEdit = 525;

    CUpdateDlg(CUpdaterApp& app, platform::MessageLoop& loop, bool startAtOnce);
    ~CUpdateDlg() override;

    void SetView(platform::DialogView* view) { m_pView = view; }
    void SetInstallMode(bool install) { m_bInstallMode = install ? 1 : 0; }
    void SetModuleList(CModuleList* list) { m_pModuleList = list; }
    void SetWorkList(CModuleList* list) { m_pWorkList = list; }
    bool IsSuccess() const { return m_bSuccess != 0; }
    bool IsInstallMode() const { return m_bInstallMode != 0; }
    bool IsStartAtOnce() const { return m_bStartAtOnce != 0; }
    const CModuleList* GetWorkList() const { return m_pWorkList; }
    const CModuleList* GetModuleList() const { return m_pModuleList; }

    // Before the window shows: texts by mode, the size line, the notice; a
    // dialog that starts at once starts as soon as it runs.
    void OnInitDialog();
    void OnUpdate();
    void OnDetails();
    void OnCancel();
    // Closes the programs that hold files of the run (1 go on, 2 cancelled);
    // with answerThread the waiting install worker gets the answer.
    int CloseRunningApps(bool answerThread);
    // Whether the module list's notice with this id is still to be shown.
    static bool IsNoticeNew(int id);

    // The keyboard hook of the dialog's life: arrow up shows the Details
    // button, arrow down hides it (through the application's main window).
    void OnArrowKey(bool up);
    bool IsKeyHookOn() const { return m_bKeyHook; }

    int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam) override;
    bool OnControl(const platform::ControlEvent& event) override;

    // The workers, for tests that shorten their waits.
    CInstallThread& InstallThread() { return m_installThread; }

  private:
    void ShowNotice();
    void Finish();

    CUpdaterApp& m_app;
    platform::MessageLoop& m_loop;
    platform::DialogView* m_pView = nullptr;
    int m_bSuccess = 0;
    int m_bInstallMode = 1;
    CInstallThread m_installThread;
    CUninstallThread m_uninstallThread;
    int m_bStartAtOnce;
    CModuleList* m_pWorkList = nullptr;
    CModuleList* m_pModuleList = nullptr;
    bool m_bKeyHook = false;
    bool m_bStarted = false;
};
