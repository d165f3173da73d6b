#pragma once
#include "platform/wx/FloatingDialog.h"
#include "platform/wx/WxDialogView.h"

#include <memory>

class CAutostartChangeDlg;

namespace ui
{
// The autostart warning's window: its controls with the numbers of the
// warning's logic, which it owns and deletes when it closes.
class CAutostartChangeDlgView : public platform::FloatingDialog
{
  public:
    explicit CAutostartChangeDlgView(std::unique_ptr<CAutostartChangeDlg> dialog);
    ~CAutostartChangeDlgView() override;

    CAutostartChangeDlg& Logic() { return *m_pDialog; }
    platform::WxDialogView& View() { return m_view; }
    // Once the list is filled: a long name is shortened to its column's
    // first width, with the whole name as the row's tip, so the program's
    // path and the source beside it stay in the window.
    void KeepPathsInSight();

  private:
    std::unique_ptr<CAutostartChangeDlg> m_pDialog;
    platform::WxDialogView m_view;
};
} // namespace ui
