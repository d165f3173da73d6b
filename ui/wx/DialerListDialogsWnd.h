#pragma once
#include "ui/core/DialerListDialogs.h"

class wxWindow;

// The add dialogs of the dialer protection's lists, modal to their owner.
class CDialerListDialogsWnd : public CDialerListDialogs
{
  public:
    explicit CDialerListDialogsWnd(wxWindow* owner) : m_owner(owner) {}

    bool RunAddNumber(CAddNumberDlg& dialog) override;
    bool RunAddDialerPrefix(CAddDialerPrefixDlg& dialog) override;

  private:
    wxWindow* m_owner;
};
