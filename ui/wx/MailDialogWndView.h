#pragma once
#include "mail/MailDialogView.h"
#include "platform/wx/WxDialogView.h"

// The controls of a mailbox dialog's window as its logic sees them, over
// the window's dialog view; help texts go to the information dialog.
class CMailDialogWndView : public CMailDialogView
{
  public:
    explicit CMailDialogWndView(platform::WxDialogView& view) : m_view(view) {}

    std::string GetItemText(int id) const override { return m_view.GetItemText(id); }
    void SetItemText(int id, const std::string& text) override { m_view.SetItemText(id, text); }
    bool IsChecked(int id) const override { return m_view.IsChecked(id); }
    void SetCheck(int id, bool checked) override { m_view.SetCheck(id, checked); }
    void EnableItem(int id, bool enabled) override { m_view.EnableItem(id, enabled); }
    void EndDialog(platform::PromptAnswer result) override
    {
        m_view.EndDialog(static_cast<int>(result));
    }
    void ShowHelpText(const std::string& text) override;

  private:
    platform::WxDialogView& m_view;
};
