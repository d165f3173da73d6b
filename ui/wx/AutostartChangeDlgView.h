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

  private:
    std::unique_ptr<CAutostartChangeDlg> m_pDialog;
    platform::WxDialogView m_view;
};
} // namespace ui
