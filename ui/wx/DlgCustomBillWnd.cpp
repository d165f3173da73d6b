/*
 * Shows the start and end of a billing period as two rows of date and time fields and leaves their
 * meaning to the logic. The logic reads and writes the fields as plain text through the view
 * overrides and shows its texts in the rich info window. It keeps a pointer to this window between
 * constructor and destructor and has to outlive it.
 */
#include "ui/wx/DlgCustomBillWnd.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"
#include "ui/wx/DlgRichInfo.h"

#include <wx/textctrl.h>

namespace
{
constexpr int kDateWidth = 90;
constexpr int kTimeWidth = 55;
// Characters a time field accepts: 08:30 uses all five.
constexpr unsigned long kTimeLength = 5;
} // namespace

CDlgCustomBillWnd::CDlgCustomBillWnd(wxWindow* parent, CDlgCustomBill& logic)
    : wxDialog(parent, wxID_ANY, platform::ToWx("Benutzerdefinierte Rechnung")), m_logic(logic),
      m_view(this, this)
{
    using Id = CDlgCustomBill::ControlId;
    platform::DialogLayout layout(this);
    const struct
    {
        const char* label;
        int date;
        int time;
    } lines[] = {{"Von (Datum/Zeit):", Id::kFromDate, Id::kFromTime},
                 {"Bis (Datum/Zeit):", Id::kToDate, Id::kToTime}};
    for (const auto& line : lines)
    {
        layout.Row();
        layout.Label(wxID_ANY, line.label);
        layout.Stretch();
        // A width of 90 is for 100 % scaling; where wx scales pixels itself, 200 % makes it 180.
        // The -1 leaves the height to the control.
        layout.Edit(line.date)->SetMinSize(FromDIP(wxSize(kDateWidth, -1)));
        wxTextCtrl* time = layout.Edit(line.time);
        time->SetMaxLength(kTimeLength);
        time->SetMinSize(FromDIP(wxSize(kTimeWidth, -1)));
        layout.End();
    }
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the e after \xDF would become part of the character's code.
    layout.Buttons({{Id::kShowButton, "&Anzeigen"},
                    {Id::kCloseButton, "&Schlie\xDF"
                                       "en"},
                    {Id::kHelpButton, "&Hilfe"}});
    layout.Finish();
    m_logic.SetView(this);
    m_logic.OnInitDialog();
}

CDlgCustomBillWnd::~CDlgCustomBillWnd()
{
    // Takes back the pointer set in the constructor, so the logic is not left with a destroyed
    // view.
    m_logic.SetView(nullptr);
}

std::string CDlgCustomBillWnd::GetFieldText(int id)
{
    return m_view.GetItemText(id);
}

void CDlgCustomBillWnd::SetFieldText(int id, const std::string& text)
{
    m_view.SetItemText(id, text);
}

void CDlgCustomBillWnd::ShowRichInfo(const std::string& text, bool helpMode)
{
    CDlgRichInfo::Show(text, helpMode ? 1 : 0);
}

bool CDlgCustomBillWnd::OnControl(const platform::ControlEvent& event)
{
    if (event.action != platform::ControlAction::Click)
        return false;
    switch (event.id)
    {
    case CDlgCustomBill::kShowButton:
        m_logic.OnShow();
        return true;
    case CDlgCustomBill::kHelpButton:
        m_logic.OnHelp();
        return true;
    default:
        return false; // "&Schließen" ends the dialog
    }
}
