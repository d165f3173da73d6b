#pragma once
#include "ui/wx/TwoTextDlgWnd.h"

class CAddDialerPrefixDlg;

// The window of "Dialervorwahl hinzufügen" over its logic.
class CAddDialerPrefixDlgWnd : public CTwoTextDlgWnd
{
  public:
    CAddDialerPrefixDlgWnd(wxWindow* parent, CAddDialerPrefixDlg& logic);
};
