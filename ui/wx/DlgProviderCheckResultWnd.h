#pragma once
#include "online/DlgProviderCheckResult.h"
#include "platform/wx/FloatingDialog.h"
#include "platform/wx/WxDialogView.h"

namespace platform
{
class ReportList;
}

// The non-modal window "Anbieter-Test Auswertung" over its logic: the
// measured speeds as a ranking, resizable. OK and the title bar's close
// tell the main dialog (MYWM_RANKING_CLOSED) and close the window; the main
// dialog keeps the logic and deletes it then.
class CDlgProviderCheckResultWnd : public platform::FloatingDialog,
                                   private CProviderCheckResultView,
                                   private platform::DialogHandler
{
  public:
    // The logic is borrowed until Detach; the window fills itself from it.
    explicit CDlgProviderCheckResultWnd(CDlgProviderCheckResult& logic);

    // The logic is about to go: the window no longer calls it.
    void Detach() { m_pLogic = nullptr; }
    platform::DialogView& View() { return m_view; }

  private:
    void SetColumns(const Texts& headers, const Widths& widths) override;
    void SetColumnWidths(const Widths& widths) override;
    void AddRow(const Texts& texts) override;
    void ShowRow(int row) override;
    CSettings::Rect GetWindowRect() override;
    void SetWindowRect(const CSettings::Rect& rect) override;
    void SetWindowSize(int width, int height) override;
    int GetListClientWidth() override;
    void ShowRichHelp(const std::string& text) override;
    bool OnControl(const platform::ControlEvent& event) override;
    void OnSize(wxSizeEvent& event);
    // Makes the row that says nothing was measured show its text whole.
    void FitNoResultsRow();

    CDlgProviderCheckResult* m_pLogic;
    platform::ReportList* m_pList = nullptr;
    bool m_bNoResults = false;
    platform::WxDialogView m_view;
};
