#pragma once
#include "ui/core/MainDialogView.h"

#include <wx/frame.h>
#include <wx/weakref.h>

#include <memory>
#include <string>
#include <vector>

class CDalvano2xDlg;
class CDlgProviderCheckResultWnd;
class CMailPasswordPrompt;
class CSortListCtrl;
class CSystemTray;
class wxListEvent;
class wxPanel;

namespace platform
{
class WxPrompter;
} // namespace platform

namespace ui
{

// The main window: the controls of the main dialog with their numbers,
// every click handed to the dialog's logic.
class CDalvano2xDlgView : public wxFrame, public CMainDialogView
{
  public:
    // The prompter, when given, makes the boxes of the logic modal to this window.
    CDalvano2xDlgView(CDalvano2xDlg& dialog, platform::WxPrompter* prompter);
    ~CDalvano2xDlgView() override;

    void SetItemText(int id, const std::string& text) override;
    std::string GetItemText(int id) const override;
    void EnableItem(int id, bool enable) override;
    bool IsItemEnabled(int id) const override;
    void ShowItem(int id, bool show) override;
    bool IsItemShown(int id) const override;
    void SetToolTip(int id, const std::string& text) override;
    void Repaint() override;
    void SetWaitCursor(bool wait) override;

    void SetRankingRows(RankingRows rows) override;
    int GetRowCount() const override;
    std::string GetRowProviderId(int row) const override;
    bool GetSort(int& column, bool& ascending) const override;
    void Sort(int column, bool ascending) override;
    int GetSelectedRow() const override;
    void SelectRow(int row, bool focus) override;
    bool HasFocusInside() const override;

    void EndDialog(int code) override;
    void ShowSplash(bool show) override;
    void HideToTray(bool online) override;
    void BringToFront() override;
    bool HasTray() const override;
    bool IsTrayIconShown() const override;
    void SetTrayTip(const std::string& text) override;
    void EnableTrayHangUp(bool enable) override;

    void AddSystemMenuItem(int command, const std::string& text) override;
    void ShowAbout() override;
    void ShowProviderDetails(const std::string& title, const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    int RunOptionsSheet(CPsh_Sheet& sheet) override;
    int RunDownloadDialog(CDlgDownload& dialog) override;
    int RunFreeMinutes(CDlgFreeMinutes& dialog) override;
    int RunQuickTestHint(CDlgQuickTest& dialog) override;
    int RunSetupWizard(CWzdSheetOption& sheet) override;
    int RunUpdateWizard(CWzdSheetUpdate& sheet) override;
    int RunUserData(CDlgUserData& dialog) override;
    int RunNewRasEntry(CDlgNewRasEntry& dialog) override;
    void ShowProviderCheckResult(CDlgProviderCheckResult& window) override;
    void CloseProviderCheckResult() override;

    // The speed-test results' window while it is open, else nullptr.
    CDlgProviderCheckResultWnd* GetProviderCheckResultWindow() const;
    // The dialog's initialisation while this window is still hidden (the
    // splash stands alone meanwhile), then the window appears, as a dialog
    // appears once it is initialised; false when the start-up check failed.
    bool InitAndShow();

    CSortListCtrl* GetRankingList() const { return m_list; }
    // The icon of the last hiding into the tray; null before the first.
    CSystemTray* GetTray() const { return m_tray.get(); }

  private:
    void Build();
    // Takes the icon away and shows the window as it was.
    void RestoreFromTray();
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnItemSelected(wxListEvent& event);
    void OnMenu(wxCommandEvent& event);

    CDalvano2xDlg& m_dialog;
    platform::WxPrompter* m_prompter;
    wxPanel* m_panel = nullptr;
    CSortListCtrl* m_list = nullptr;
    std::vector<std::string> m_providerIds; // by the item data of the list's rows
    std::unique_ptr<CSystemTray> m_tray;    // made anew at each hiding
    int m_busyCursor = 0;
    bool m_selecting = false;
    std::unique_ptr<CMailPasswordPrompt> m_passwordPrompt;
    wxWeakRef<CDlgProviderCheckResultWnd> m_providerCheckResult;
};
} // namespace ui
