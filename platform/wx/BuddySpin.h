#pragma once
#include <wx/spinbutt.h>

class wxTextCtrl;

namespace platform
{
// The arrows of a spin control beside the edit that shows its number (its
// buddy): an arrow moves the edit's number by one inside the range, which
// the edit reports as a change of its text.
class BuddySpin : public wxSpinButton
{
  public:
    BuddySpin(wxWindow* parent, int id, wxTextCtrl* buddy, int low, int high);

    wxTextCtrl* GetBuddy() const { return m_buddy; }
    void SetSpinRange(int low, int high);
    // The number in the edit, kept inside the range; the low end when it holds none.
    int GetPosition() const;
    // Writes the number, kept inside the range, into the edit without a change event.
    void SetPosition(int pos);
    // The arrows stand on the edit's number again, after its text was set
    // without a change event.
    void FollowBuddy() { SetValue(GetPosition()); }
    // The spin whose buddy the edit is, or nullptr.
    static BuddySpin* Of(wxTextCtrl* edit);

  private:
    void OnArrow(int step);
    int Clamp(long long value) const;

    wxTextCtrl* m_buddy;
    int m_low;
    int m_high;
};
} // namespace platform
