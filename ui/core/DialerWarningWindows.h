#pragma once
#include <memory>

class CAutostartChangeDlg;
class CNetworkChangeDlg;

// Opens the dialer warnings as windows of their own: non-modal, on top of
// the other windows, each living until it is closed and deleting its logic
// then. The window layer implements it; without one no warning is shown.
class CDialerWarningWindows
{
  public:
    virtual ~CDialerWarningWindows() = default;
    // False when the window could not be made; the logic is gone then.
    virtual bool ShowNetworkWarning(std::unique_ptr<CNetworkChangeDlg> dialog) = 0;
    virtual bool ShowAutostartWarning(std::unique_ptr<CAutostartChangeDlg> dialog) = 0;
};
