// The wizards the controller's start-up check runs: the setup wizard on
// the first start, the update wizard when the speed-test setting asks.
#include "connection/ActiveProvider.h"
#include "platform/loop/SheetFlow.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/MainDialogView.h"
#include "ui/core/WzdSheetOption.h"
#include "ui/core/WzdSheetUpdate.h"

bool CDalvano2xDlg::RunSetupWizard(CActiveProvider& controller)
{
    if (!m_pView)
        return false;
    CWzdSheetOption sheet;
    sheet.SetActiveProvider(&controller);
    sheet.SetAutostartItems(&m_arrAutostart);
    return m_pView->RunSetupWizard(sheet) == platform::kIdWizardFinish;
}

bool CDalvano2xDlg::RunUpdateWizard()
{
    if (!m_pView)
        return false;
    CWzdSheetUpdate sheet;
    sheet.SetSettings(m_pController ? m_pController->GetSettings() : &m_settings);
    if (m_pView->RunUpdateWizard(sheet) != platform::kIdWizardFinish)
        return false;
    sheet.SaveSettings();
    return true;
}
