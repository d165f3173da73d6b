#pragma once
#include "ui/wx/TwoTextDlgWnd.h"

class CAddNumberDlg;

// The window of "Rufnummern hinzufügen" over its logic.
class CAddNumberDlgWnd : public CTwoTextDlgWnd
{
  public:
    CAddNumberDlgWnd(wxWindow* parent, CAddNumberDlg& logic);
};
