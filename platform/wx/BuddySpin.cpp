/*
 * Couples spin arrows with a text edit that holds the actual number. The arrows' own value merely
 * follows: a text event or a new range copies the edit's number into it, and an arrow click reads
 * the edit, steps and writes back. The two range ends may come in either order, so the code takes
 * their minimum and maximum.
 */
#include "platform/wx/BuddySpin.h"

#include "platform/wx/WxText.h"

#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>

namespace platform
{
BuddySpin::BuddySpin(wxWindow* parent, int id, wxTextCtrl* buddy, int low, int high)
    : wxSpinButton(parent, id, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS),
      m_buddy(buddy), m_low(low), m_high(high)
{
    SetRange(std::min(low, high), std::max(low, high));
    // the arrows count from the edit's number, whatever was typed there
    Bind(wxEVT_SPIN_UP, [this](wxSpinEvent&) { OnArrow(1); });
    Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent&) { OnArrow(-1); });
    m_buddy->Bind(wxEVT_TEXT,
                  [this](wxCommandEvent& event)
                  {
                      // Skip lets the edit's other handlers see the event as well.
                      FollowBuddy();
                      event.Skip();
                  });
}

BuddySpin* BuddySpin::Of(wxTextCtrl* edit)
{
    if (!edit || !edit->GetParent())
        return nullptr;
    // Only siblings are searched, so the spin and its edit must have the same parent.
    for (wxWindow* sibling : edit->GetParent()->GetChildren())
        if (auto* spin = dynamic_cast<BuddySpin*>(sibling); spin && spin->GetBuddy() == edit)
            return spin;
    return nullptr;
}

void BuddySpin::SetSpinRange(int low, int high)
{
    m_low = low;
    m_high = high;
    SetRange(std::min(low, high), std::max(low, high));
    FollowBuddy();
}

int BuddySpin::Clamp(long long value) const
{
    return static_cast<int>(
        std::clamp<long long>(value, std::min(m_low, m_high), std::max(m_low, m_high)));
}

int BuddySpin::GetPosition() const
{
    const std::string text = FromWx(m_buddy->GetValue());
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // An empty text also leaves end at the terminator, hence its own test. "12a" stops at the a
    // and counts as no number.
    if (text.empty() || *end != '\0')
        return std::min(m_low, m_high);
    return Clamp(value);
}

void BuddySpin::SetPosition(int pos)
{
    m_buddy->ChangeValue(wxString::Format("%d", Clamp(pos)));
    SetValue(Clamp(pos));
}

void BuddySpin::OnArrow(int step)
{
    // The sum is a long long, so a step past the largest int is clamped and does not overflow.
    // With the range 0 to 10 a typed 50 reads as 10: up gives 10, down gives 9.
    const int pos = Clamp(static_cast<long long>(GetPosition()) + step);
    if (FromWx(m_buddy->GetValue()) != std::to_string(pos))
        m_buddy->SetValue(wxString::Format("%d", pos)); // reported as a change of the edit
    SetValue(pos);
}
} // namespace platform
