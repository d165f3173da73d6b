/*
 * Builds the less common dialog controls and places each in the layout being filled. A control is
 * created as a child of m_parent, which destroys it as wxWidgets parents do, so the returned
 * pointer is for filling and wiring the control and must not be deleted. Password, Number and
 * Notes go through Edit and differ from a plain edit just in style, validator or minimum height.
 * The drop-down and the gauge ask InRow() first, as they pass wxEXPAND just outside a row.
 */
#include "platform/wx/BuddySpin.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/LinkLabel.h"
#include "platform/wx/ReportList.h"
#include "platform/wx/SortedListBox.h"
#include "platform/wx/WrapLabel.h"
#include "platform/wx/WxText.h"

#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/gauge.h>
#include <wx/imaglist.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/treectrl.h>
#include <wx/valtext.h>

// The control kinds beyond labels, buttons, check boxes and edits.
namespace platform
{
WrapLabel* DialogLayout::Paragraph(int id, const std::string& text, int width)
{
    auto* label = new WrapLabel(m_parent, id, ToWx(text), m_parent->FromDIP(width));
    AddLine(label, 0);
    return label;
}

// wxRB_GROUP starts a new group, and buttons created after it without the flag join that group.
// The calls must therefore follow the order of the groups, with firstOfGroup set on the first
// button of each.
wxRadioButton* DialogLayout::Radio(int id, const std::string& text, bool firstOfGroup)
{
    auto* radio = new wxRadioButton(m_parent, id, ToWx(text), wxDefaultPosition, wxDefaultSize,
                                    firstOfGroup ? wxRB_GROUP : 0);
    AddLine(radio, 0);
    return radio;
}

wxTextCtrl* DialogLayout::Password(int id, int proportion)
{
    return Edit(id, {}, wxTE_PASSWORD, proportion);
}

wxTextCtrl* DialogLayout::Number(int id, const std::string& text, int proportion)
{
    wxTextCtrl* edit = Edit(id, text, 0, proportion);
    // The validator filters typed characters, so a minus sign or a decimal point is refused. An
    // empty field and a number out of range still have to be handled by the caller.
    edit->SetValidator(wxTextValidator(wxFILTER_DIGITS));
    return edit;
}

wxTextCtrl* DialogLayout::Notes(int id, const std::string& text, int lines, int proportion)
{
    wxTextCtrl* edit = Edit(id, text, wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP, proportion);
    // The -1 leaves the width open. Four lines at a character height of 17 ask for 68 pixels plus
    // the converted 10 as room around the text.
    edit->SetMinSize(wxSize(-1, lines * edit->GetCharHeight() + m_parent->FromDIP(10)));
    return edit;
}

wxChoice* DialogLayout::DropDown(int id, int proportion)
{
    auto* choice = new wxChoice(m_parent, id);
    AddLine(choice, proportion, InRow() ? 0 : wxEXPAND);
    return choice;
}

wxListBox* DialogLayout::ListBox(int id, unsigned style, int proportion)
{
    const long flags = (style & kMultipleSelection) ? wxLB_EXTENDED : wxLB_SINGLE;
    // Both kinds start empty and honour the same selection flag; the choice affects just how the
    // entries are ordered.
    wxListBox* list = (style & kSorted) ? new SortedListBox(m_parent, id, flags)
                                        : new wxListBox(m_parent, id, wxDefaultPosition,
                                                        wxDefaultSize, 0, nullptr, flags);
    Add(list, proportion, wxEXPAND);
    return list;
}

ReportList* DialogLayout::ListView(int id, unsigned style, wxImageList* images, int proportion)
{
    auto* list = new ReportList(m_parent, id, style);
    // AssignImageList hands the images over to the list, which deletes them. The caller must not
    // delete them or assign them to a second list.
    if (images)
        list->AssignImageList(images, wxIMAGE_LIST_SMALL);
    Add(list, proportion, wxEXPAND);
    return list;
}

wxTreeCtrl* DialogLayout::Tree(int id, int proportion)
{
    auto* tree =
        new wxTreeCtrl(m_parent, id, wxDefaultPosition, wxDefaultSize,
                       wxTR_HIDE_ROOT | wxTR_SINGLE | wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT);
    // The root is hidden but has to exist, since the visible top-level items are appended below
    // it.
    tree->AddRoot(wxString());
    Add(tree, proportion, wxEXPAND);
    return tree;
}

BuddySpin* DialogLayout::Spin(int editId, int spinId, int low, int high)
{
    auto* edit =
        new wxTextCtrl(m_parent, editId, wxString(), wxDefaultPosition,
                       wxSize(m_parent->FromDIP(60), -1), 0, wxTextValidator(wxFILTER_DIGITS));
    // The edit is made first because the spin takes its pointer. The caller gets the spin back and
    // can reach the edit by editId.
    auto* spin = new BuddySpin(m_parent, spinId, edit, low, high);
    // the arrows sit against their edit
    auto* pair = new wxBoxSizer(wxHORIZONTAL);
    // Both parts keep their space when hidden, so hiding the pair does not shift the controls
    // around it.
    pair->Add(edit, 1, wxALIGN_CENTER_VERTICAL | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
    pair->Add(spin, 0, wxEXPAND | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
    Open()->Add(
        pair, 0,
        FlagsOfOpen(wxRESERVE_SPACE_EVEN_IF_HIDDEN | (InRow() ? wxALIGN_CENTER_VERTICAL : 0)),
        kGap);
    return spin;
}

wxDatePickerCtrl* DialogLayout::DatePicker(int id)
{
    // The invalid default date makes the picker start on today's date.
    auto* picker = new wxDatePickerCtrl(m_parent, id, wxDefaultDateTime, wxDefaultPosition,
                                        wxDefaultSize, wxDP_DROPDOWN | wxDP_SHOWCENTURY);
    AddLine(picker, 0);
    return picker;
}

wxTimePickerCtrl* DialogLayout::TimePicker(int id)
{
    auto* picker = new wxTimePickerCtrl(m_parent, id);
    AddLine(picker, 0);
    return picker;
}

wxGauge* DialogLayout::Progress(int id, int proportion)
{
    // The range is fixed at 100, so callers set the value as a percentage.
    auto* gauge = new wxGauge(m_parent, id, 100);
    AddLine(gauge, proportion, InRow() ? 0 : wxEXPAND);
    return gauge;
}

LinkLabel* DialogLayout::Link(int id, const std::string& text, const std::string& url)
{
    auto* link = new LinkLabel(m_parent, id, ToWx(text), url);
    AddLine(link, 0);
    return link;
}
} // namespace platform
