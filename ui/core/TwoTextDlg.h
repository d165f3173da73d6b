#pragma once
#include "platform/loop/DialogView.h"

#include <string>

// The dialer protection's two small input dialogs: two edits, filled with
// the texts handed in and read back as typed. "Übernehmen" takes the typed
// texts, "Abbrechen" (or Escape) keeps the start values; nothing is checked.
class CTwoTextDlg : public platform::DialogHandler
{
  public:
    static constexpr int kFirstEdit = 1190;
    static constexpr int kSecondEdit = 1192;

    // The edits get their texts, the first in the tab order the focus.
    void OnInitDialog(platform::DialogView* view);
    bool OnControl(const platform::ControlEvent& event) override;
    void OnOK();
    void OnCancel();

  protected:
    CTwoTextDlg(std::string first, std::string second, int focusId);

    std::string m_strFirst;  // edit 1190
    std::string m_strSecond; // edit 1192

  private:
    int m_nFocusId;
    platform::DialogView* m_pView = nullptr;
};
