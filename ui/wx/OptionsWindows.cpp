/*
 * Opens the windows behind the buttons of the options pages, each over m_owner. Most methods build
 * the logic object on the stack or take the caller's, hand it what it works on, and then run a
 * window around it until the user closes it. The window is declared after the logic, so it is
 * destroyed first and never outlives what it refers to. The dialer protection and the rich text
 * are left to static functions of their own classes.
 */
#include "ui/wx/OptionsWindows.h"

#include "costs/DlgCostLogs.h"
#include "mail/DlgMailCheck.h"
#include "platform/loop/DialogView.h"
#include "settings/Settings.h"
#include "ui/core/DlgRasSettings.h"
#include "ui/core/DlgRasTakeover.h"
#include "ui/wx/DialerProtectionDlgWnd.h"
#include "ui/wx/DlgCostLogsWnd.h"
#include "ui/wx/DlgCustomBillWnd.h"
#include "ui/wx/DlgFreeMinutesWnd.h"
#include "ui/wx/DlgMailCheckWnd.h"
#include "ui/wx/DlgProviderSelectView.h"
#include "ui/wx/DlgRasSettingsWnd.h"
#include "ui/wx/DlgRasTakeoverWnd.h"
#include "ui/wx/DlgRichInfo.h"

#include <string>

// The logic belongs to the caller and outlives the window, so what the user chose can still be
// read from it afterwards.
void COptionsWindows::RunProviderSelect(CDlgProviderSelect& dialog)
{
    CDlgProviderSelectView window(m_owner, dialog);
    window.Run();
}

void COptionsWindows::RunMailCheck(CSettings& settings)
{
    CDlgMailCheck dialog;
    // The settings are handed over before the window is built on the dialog, so they are in place
    // for all it does.
    dialog.SetSettings(&settings);
    CDlgMailCheckWnd window(m_owner, dialog);
    window.ShowModal();
}

void COptionsWindows::RunCostLogs(CSettings& settings, CTarifModel& model)
{
    CDlgCostLogs dialog;
    dialog.SetSettings(&settings);
    dialog.SetTarifModel(&model);
    CDlgCostLogsWnd window(m_owner, dialog);
    window.ShowModal();
}

void COptionsWindows::RunTakeOverEntries(CActiveProvider& controller)
{
    CDlgRasTakeover dialog;
    dialog.SetAutoAssign(false);
    // A static call: the controller is set for the class, not for this one dialog object, and
    // before the window is built.
    CDlgRasTakeover::SetController(&controller);
    CDlgRasTakeoverWnd window(m_owner, dialog);
    window.Run();
}

void COptionsWindows::RunOwnEntrySettings(CTarifModel& model, CSettings& settings,
                                          CActiveProvider* controller)
{
    CDlgRasSettings dialog;
    dialog.SetTarifModel(&model);
    dialog.SetSettings(&settings);
    // The controller is a pointer here, not a reference as in RunTakeOverEntries, and goes on as
    // it comes.
    dialog.SetController(controller);
    CDlgRasSettingsWnd window(m_owner, dialog);
    window.Run();
}

void COptionsWindows::RunDialerProtection(CActiveProvider* controller, CSettings& settings)
{
    CDialerProtectionDlgWnd::Run(m_owner, controller, settings, m_knownAutostart);
}

void COptionsWindows::ShowRichInfo(const std::string& text, int helpMode)
{
    CDlgRichInfo::Show(text, helpMode);
}

void COptionsWindows::RunCustomBill(CDlgCustomBill& dialog)
{
    CDlgCustomBillWnd window(m_owner, dialog);
    window.ShowModal();
}

bool COptionsWindows::RunFreeMinutes(CDlgFreeMinutes& dialog)
{
    CDlgFreeMinutesWnd window(m_owner, dialog);
    // Only closing with OK gives true; every other result counts as no change to take over.
    return window.ShowModal() == platform::kIdOk;
}
