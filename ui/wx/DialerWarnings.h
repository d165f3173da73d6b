#pragma once
#include "ui/core/DialerWarningWindows.h"

namespace ui
{
// Opens the dialer warnings as floating windows: on top of the others, on
// their own beside the main window, several at once.
class CDialerWarnings : public CDialerWarningWindows
{
  public:
    bool ShowNetworkWarning(std::unique_ptr<CNetworkChangeDlg> dialog) override;
    bool ShowAutostartWarning(std::unique_ptr<CAutostartChangeDlg> dialog) override;
};
} // namespace ui
