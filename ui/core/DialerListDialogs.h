#pragma once

class CAddDialerPrefixDlg;
class CAddNumberDlg;

// The input dialogs the dialer protection's list editors open, each modally
// over the window of the list. The window layer implements it.
class CDialerListDialogs
{
  public:
    virtual ~CDialerListDialogs() = default;
    // True when the dialog ended with "Übernehmen".
    virtual bool RunAddNumber(CAddNumberDlg& dialog) = 0;
    virtual bool RunAddDialerPrefix(CAddDialerPrefixDlg& dialog) = 0;
};
