#pragma once
#include "costs/DlgCustomBill.h"
#include "platform/wx/WxDialogView.h"

#include <wx/dialog.h>

// The window of "Benutzerdefinierte Rechnung" over its logic: the period's
// four fields, "&Anzeigen" shows the bill and the window stays open.
class CDlgCustomBillWnd : public wxDialog,
                          private CDlgCustomBill::View,
                          private platform::DialogHandler
{
  public:
    // The logic is borrowed; it gets its initial texts here.
    CDlgCustomBillWnd(wxWindow* parent, CDlgCustomBill& logic);
    ~CDlgCustomBillWnd() override;

    platform::DialogView& View() { return m_view; }

  private:
    std::string GetFieldText(int id) override;
    void SetFieldText(int id, const std::string& text) override;
    void ShowRichInfo(const std::string& text, bool helpMode) override;
    bool OnControl(const platform::ControlEvent& event) override;

    CDlgCustomBill& m_logic;
    platform::WxDialogView m_view;
};
