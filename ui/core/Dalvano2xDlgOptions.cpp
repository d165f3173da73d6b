// The commands of the main window that open the options sheet.
#include "connection/ActiveProvider.h"
#include "platform/loop/DialogView.h"
#include "platform/loop/MainWindowMessages.h"
#include "tariffs/TarifProvider.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/MainDialogView.h"
#include "ui/core/OptionsOwner.h"
#include "ui/core/Psh_Sheet.h"

using namespace main_ids;

namespace
{
// The main dialog's commands as the sheet's tariff update runs them.
class CMainDialogOptionsOwner : public COptionsOwner
{
  public:
    // Passes the sheet's calls on to the dialog, so a connect from the sheet takes the same path
    // as the button. The view pointer is copied here, so SetView must have run before the sheet is
    // created.
    CMainDialogOptionsOwner(CDalvano2xDlg& dialog, CMainDialogView* view)
        : m_dialog(dialog), m_pView(view)
    {
    }
    void Connect() override { m_dialog.OnConnect(); }
    void Disconnect() override { m_dialog.OnDisconnect(); }
    void ShowProviderCheckResults() override { m_dialog.ShowProviderCheckResults(); }
    void SetWaitCursor(bool wait) override
    {
        if (m_pView)
            m_pView->SetWaitCursor(wait);
    }

  private:
    CDalvano2xDlg& m_dialog;
    CMainDialogView* m_pView;
};
} // namespace

// The sheet gets plain pointers to the dialog's members and owns none of them. m_pSheet is
// declared after the owner and the controller, so it is destroyed before both.
void CDalvano2xDlg::CreateOptionsSheet()
{
    m_pSheetOwner = std::make_unique<CMainDialogOptionsOwner>(*this, m_pView);
    m_pSheet = std::make_unique<CPsh_Sheet>();
    m_pSheet->SetActiveProvider(m_pController.get());
    m_pSheet->SetTarifModel(&m_tarifModel);
    m_pSheet->SetSettings(&m_settings);
    m_pSheet->SetOnlineJobs(&m_onlineJobs);
    m_pSheet->SetOwner(m_pSheetOwner.get());
}

void CDalvano2xDlg::OnOptions(int page)
{
    if (!m_pView || !m_pSheet)
        return;
    m_pSheet->SetStartPage(page);
    if (m_pView->RunOptionsSheet(*m_pSheet) == platform::kIdOk)
        m_pSheet->ApplyChanges();
    // Done after a cancel too, since the sheet can connect and disconnect through its owner while
    // it is open.
    Send(MYWM_REFRESH_RANKING, 0, 0);
    UpdateProviderTestButton();
    SetProviderTestTip();
}

void CDalvano2xDlg::OnProviderTest()
{
    if (!m_pView)
        return;
    // With the check switched off there is no result list to open, so the button leads to the
    // sheet's page for it.
    if (m_settings.GetProviderCheck() > 0)
        ShowProviderCheckResults();
    else
        OnOptions(CPsh_Sheet::kStartProviderTest);
}
