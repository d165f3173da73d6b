#pragma once
#include "platform/loop/DialogView.h"
#include "platform/loop/SheetFlow.h"

class CSettings;

// What every page of the setup and update wizards shares: its controls by
// number, the settings it reads and the answers go to, the hint line under
// the page.
class CWzdPage : public platform::SheetPage, public platform::DialogHandler
{
  public:
    // the line that names the button to press
    static constexpr int kHintLine = 1159;
    static constexpr const char* kLaterText =
        "Diese Einstellung kann auch sp\xE4ter unter \"Optionen\" vorgenommen werden.";
    static constexpr const char* kNextHint = "Klicken Sie anschlie\xDF"
                                             "end auf \"Weiter\".";
    static constexpr const char* kFinishHint = "Klicken Sie anschlie\xDF"
                                               "end auf \"Fertig stellen\".";

    // Borrowed; both may be null (the page then keeps its start values).
    void SetView(platform::DialogView* view) { m_pView = view; }
    void SetSettings(CSettings* settings) { m_pSettings = settings; }
    platform::DialogView* GetView() const { return m_pView; }

    bool OnControl(const platform::ControlEvent& event) override;

  protected:
    // The wizard's buttons while the page is active.
    void SetButtons(unsigned buttons);
    // The hint line and the buttons: finish, or next.
    void ShowFinish(bool finish, bool back);

    platform::DialogView* m_pView = nullptr;
    CSettings* m_pSettings = nullptr;
};
