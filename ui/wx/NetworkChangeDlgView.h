#pragma once
#include "platform/wx/FloatingDialog.h"
#include "platform/wx/WxDialogView.h"

#include <memory>

class CNetworkChangeDlg;

namespace ui
{
// The network warning's window: its controls with the numbers of the
// warning's logic, which it owns and deletes when it closes.
class CNetworkChangeDlgView : public platform::FloatingDialog
{
  public:
    explicit CNetworkChangeDlgView(std::unique_ptr<CNetworkChangeDlg> dialog);
    ~CNetworkChangeDlgView() override;

    CNetworkChangeDlg& Logic() { return *m_pDialog; }
    platform::WxDialogView& View() { return m_view; }

  private:
    std::unique_ptr<CNetworkChangeDlg> m_pDialog;
    platform::WxDialogView m_view;
};
} // namespace ui
