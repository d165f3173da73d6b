/*
 * Supplies the caption and pairs each label with the logic's edit id; the two-text base class
 * takes it from there.
 */
#include "ui/wx/AddDialerPrefixDlgWnd.h"

#include "ui/core/AddDialerPrefixDlg.h"

CAddDialerPrefixDlgWnd::CAddDialerPrefixDlgWnd(wxWindow* parent, CAddDialerPrefixDlg& logic)
    : CTwoTextDlgWnd(parent, logic, CAddDialerPrefixDlg::kCaption,
                     {"Vorwahl:", CAddDialerPrefixDlg::kPrefixEdit},
                     {"Beschreibung:", CAddDialerPrefixDlg::kDescriptionEdit})
{
}
