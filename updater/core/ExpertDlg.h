#pragma once
#include "platform/loop/DialogView.h"
#include "platform/loop/Window.h"
#include "updater/core/ModuleList.h"

#include <string>

namespace platform
{
class MessageLoop;
}
class CUpdaterApp;

// The expert dialog ("-e"): every module of the list with its local and
// remote version, its start mark and size, those that need an update
// checked; the checked ones are installed through an update dialog, and the
// selected one's program can be asked to close or be ended.
class CExpertDlg : public platform::Window, public platform::DialogHandler
{
  public:
    static constexpr int kIdClose = 2;
    static constexpr int kIdStart = 500;
    static constexpr int kIdKill = 501;
    static constexpr int kIdList = 502;
    static constexpr int kIdRefresh = 503;
    static constexpr int kIdSendClose = 504;
    static constexpr int kIdSize = 506;
    static constexpr int kIdProduct = 513;
    static constexpr const char* kProductLabel = "Aktuelles Produkt: ";

    CExpertDlg(CUpdaterApp& app, platform::MessageLoop& loop) : m_app(app), m_loop(loop) {}

    void SetView(platform::DialogView* view) { m_pView = view; }
    void SetModuleList(CModuleList* list) { m_pModuleList = list; }

    void OnInitDialog();
    // The list again from the modules.
    void Fill();
    void OnStartUpdate();
    void OnKillExe();
    void OnRefresh();
    void OnSendClose();
    bool OnControl(const platform::ControlEvent& event) override;

    // The row's tip: where the module goes and how it is installed.
    static std::string InfoTip(const CUpdateModule& module);

  private:
    void UpdateSizeText();
    // The module of the selected row; nullptr when none is selected.
    CUpdateModule* SelectedModule();

    CUpdaterApp& m_app;
    platform::MessageLoop& m_loop;
    platform::DialogView* m_pView = nullptr;
    CModuleList* m_pModuleList = nullptr;
};
