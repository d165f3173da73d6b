#pragma once
#include "costs/DlgFreeMinutes.h"
#include "platform/wx/WxDialogView.h"

#include <wx/dialog.h>

// The window of "Freiminutenverwaltung" over its logic: the used free
// minutes, the reset day and the calls of one provider; OK saves them.
class CDlgFreeMinutesWnd : public wxDialog,
                           private CDlgFreeMinutes::View,
                           private platform::DialogHandler
{
  public:
    // The logic is borrowed, given its provider and model before.
    CDlgFreeMinutesWnd(wxWindow* parent, CDlgFreeMinutes& logic);
    ~CDlgFreeMinutesWnd() override;

    platform::DialogView& View() { return m_view; }

  private:
    std::string GetFieldText(int id) override;
    void SetFieldText(int id, const std::string& text) override;
    void SetSpinRange(int spinId, int editId, int lower, int upper) override;
    void ShowControl(int id, bool show) override;
    void FocusField(int id) override;
    void ShowRichInfo(const std::string& text, bool helpMode) override;
    bool OnControl(const platform::ControlEvent& event) override;

    CDlgFreeMinutes& m_logic;
    platform::WxDialogView m_view;
};
