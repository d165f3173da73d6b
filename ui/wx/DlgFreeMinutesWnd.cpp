/*
 * Shows the used free minutes, the reset day and the call count as number fields with spin
 * buttons. The logic fills and reads the fields as text through the view overrides, and may narrow
 * a spin's range, hide controls or move the focus. It is tied to this window from the end of the
 * constructor until the destructor, so it has to live longer than the window.
 */
#include "ui/wx/DlgFreeMinutesWnd.h"

#include "platform/wx/BuddySpin.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"
#include "ui/wx/DlgRichInfo.h"

#include <wx/textctrl.h>

namespace
{
constexpr int kNumberWidth = 60;
} // namespace

CDlgFreeMinutesWnd::CDlgFreeMinutesWnd(wxWindow* parent, CDlgFreeMinutes& logic)
    : wxDialog(parent, wxID_ANY, platform::ToWx("Freiminutenverwaltung")), m_logic(logic),
      m_view(this, this)
{
    using Id = CDlgFreeMinutes::ControlId;
    platform::DialogLayout layout(this);
    // Adds an edit with its spin; the buddy is that edit, and all of them get the same width.
    const auto spin = [&](int edit, int spinId, int low, int high)
    {
        layout.Spin(edit, spinId, low, high)
            ->GetBuddy()
            ->SetMinSize(FromDIP(wxSize(kNumberWidth, -1)));
    };
    layout.Group("Freiminuten");
    layout.Row();
    layout.Label(wxID_ANY, "Bereits verbrauchte Freiminuten (h/min):");
    layout.Stretch();
    // With both spins at their upper ends the fields read 750 h 59 min, which is 45059 minutes.
    spin(Id::kHours, Id::kHoursSpin, 0, 750);
    spin(Id::kMinutes, Id::kMinutesSpin, 0, 59);
    layout.End();
    layout.Row();
    // Split after \xFC because the c that follows is a hex digit and would be read as part of the
    // escape.
    layout.Label(wxID_ANY, "Tag der R\xFC"
                           "cksetzung (z.B. zum 1. des Monat):");
    layout.Stretch();
    spin(Id::kResetDay, Id::kResetDaySpin, 1, 31);
    layout.End();
    layout.Row();
    // Unlike the other labels this one has an id, so ShowControl can reach it together with its
    // field.
    layout.Label(Id::kCallsLabel, "Anzahl der bereits aufgebauten Verbindungen:");
    layout.Stretch();
    spin(Id::kCalls, Id::kCallsSpin, 0, 999999);
    layout.End();
    layout.End();
    layout.Buttons(
        {{Id::kOkButton, "OK"}, {Id::kCancelButton, "Abbrechen"}, {Id::kHelpButton, "&Hilfe"}});
    layout.Finish();
    // The view comes before OnInitDialog, which is called without one. The ranges from the layout
    // hold until the logic sets others through SetSpinRange.
    m_logic.SetView(this);
    m_logic.OnInitDialog();
}

CDlgFreeMinutesWnd::~CDlgFreeMinutesWnd()
{
    m_logic.SetView(nullptr);
}

std::string CDlgFreeMinutesWnd::GetFieldText(int id)
{
    return m_view.GetItemText(id);
}

void CDlgFreeMinutesWnd::SetFieldText(int id, const std::string& text)
{
    m_view.SetItemText(id, text);
}

void CDlgFreeMinutesWnd::SetSpinRange(int spinId, int editId, int lower, int upper)
{
    (void)editId; // each spin stands beside its edit from the layout on
    m_view.SetSpinRange(spinId, lower, upper);
}

void CDlgFreeMinutesWnd::ShowControl(int id, bool show)
{
    m_view.ShowItem(id, show);
}

void CDlgFreeMinutesWnd::FocusField(int id)
{
    m_view.SetFocus(id);
}

void CDlgFreeMinutesWnd::ShowRichInfo(const std::string& text, bool helpMode)
{
    CDlgRichInfo::Show(text, helpMode ? 1 : 0);
}

bool CDlgFreeMinutesWnd::OnControl(const platform::ControlEvent& event)
{
    using Id = CDlgFreeMinutes::ControlId;
    if (event.action != platform::ControlAction::Click)
        return false;
    switch (event.id)
    {
    case Id::kOkButton:
        // A false answer leaves the window open with the entries as they are; the click is still
        // handled, so nothing else acts on it.
        if (m_logic.OnOK())
            m_view.EndDialog(platform::kIdOk);
        return true;
    case Id::kHelpButton:
        m_logic.OnHelp();
        return true;
    default:
        return false; // "Abbrechen" closes without changes
    }
}
