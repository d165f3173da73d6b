/*
 * Opens the two add dialogs as modal windows around the caller's logic objects and reports true
 * only when they end with platform::kIdOk.
 */
#include "ui/wx/DialerListDialogsWnd.h"

#include "platform/loop/DialogView.h"
#include "ui/wx/AddDialerPrefixDlgWnd.h"
#include "ui/wx/AddNumberDlgWnd.h"

bool CDialerListDialogsWnd::RunAddNumber(CAddNumberDlg& dialog)
{
    CAddNumberDlgWnd window(m_owner, dialog);
    return window.ShowModal() == platform::kIdOk;
}

bool CDialerListDialogsWnd::RunAddDialerPrefix(CAddDialerPrefixDlg& dialog)
{
    CAddDialerPrefixDlgWnd window(m_owner, dialog);
    return window.ShowModal() == platform::kIdOk;
}
