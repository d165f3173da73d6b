/*
 * Adds rows of a caption and one control to a dialog's layout. Each public method opens a row,
 * places the caption through Label, adds its control and closes the row, so the rows follow the
 * order of the calls. The layout is borrowed and has to outlive this object.
 */
#include "ui/wx/FieldRows.h"

#include "platform/wx/DialogLayout.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace
{
constexpr int kLabelWidth = 140;
constexpr int kFieldWidth = 200;
} // namespace

// Sets the larger of the scaled 140 and the text's own width. Without scaling, a caption 120 wide
// gets 140; one of 165 keeps 165, and its control starts 25 further right than the others.
void CFieldRows::Label(int id, const std::string& text)
{
    wxStaticText* label = m_layout.Label(id, text);
    // one column, and never narrower than its text in the screen's font
    const int width = std::max(m_layout.Parent()->FromDIP(kLabelWidth), label->GetBestSize().x);
    label->SetMinSize(wxSize(width, -1));
}

void CFieldRows::Edit(const std::string& label, int id, size_t maxLength)
{
    m_layout.Row();
    Label(wxID_ANY, label);
    wxTextCtrl* edit = m_layout.Edit(id, {}, 0, 1);
    edit->SetMinSize(m_layout.Parent()->FromDIP(wxSize(kFieldWidth, -1)));
    if (maxLength > 0)
        edit->SetMaxLength(static_cast<unsigned long>(maxLength));
    m_layout.End();
}

void CFieldRows::Password(const std::string& label, int id, size_t maxLength)
{
    m_layout.Row();
    Label(wxID_ANY, label);
    wxTextCtrl* edit = m_layout.Password(id, 1);
    edit->SetMinSize(m_layout.Parent()->FromDIP(wxSize(kFieldWidth, -1)));
    // No test for 0 is needed: wxWidgets takes it as no limit.
    edit->SetMaxLength(static_cast<unsigned long>(maxLength));
    m_layout.End();
}

void CFieldRows::Check(int id, const std::string& text)
{
    m_layout.Row();
    // The empty caption fills the label column, which puts the box in line with the controls of
    // the other rows.
    Label(wxID_ANY, "");
    m_layout.Check(id, text);
    m_layout.End();
}

void CFieldRows::Date(int labelId, const std::string& label, int id)
{
    m_layout.Row();
    Label(labelId, label);
    m_layout.DatePicker(id);
    m_layout.End();
}

void CFieldRows::DropDown(const std::string& label, int id)
{
    m_layout.Row();
    Label(wxID_ANY, label);
    m_layout.DropDown(id, 1)->SetMinSize(m_layout.Parent()->FromDIP(wxSize(kFieldWidth, -1)));
    m_layout.End();
}

void CFieldRows::Text(const std::string& label, int id)
{
    m_layout.Row();
    Label(wxID_ANY, label);
    m_layout.Label(id, "", 1);
    m_layout.End();
}
