/*
 * Hands the two-text base class the caption, labels and edit ids for a name and number.
 */
#include "ui/wx/AddNumberDlgWnd.h"

#include "ui/core/AddNumberDlg.h"

CAddNumberDlgWnd::CAddNumberDlgWnd(wxWindow* parent, CAddNumberDlg& logic)
    : CTwoTextDlgWnd(parent, logic, CAddNumberDlg::kCaption, {"Name:", CAddNumberDlg::kNameEdit},
                     {"Rufnummer:", CAddNumberDlg::kNumberEdit})
{
}
