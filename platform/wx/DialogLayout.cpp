/*
 * Builds nested sizers with a stack, m_open, whose last element receives whatever is added next.
 * Row, Column, Group and Stack add a sizer to the open one and push it, and End pops it again. The
 * control creators make a child of m_parent and pass it to Add or AddLine, where FlagsOfOpen
 * chooses the borders that suit the open sizer. Buttons puts its row straight into the root, and
 * Finish gives the root to the window, so it comes last.
 */
#include "platform/wx/DialogLayout.h"

#include "platform/wx/StackSizer.h"
#include "platform/wx/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace platform
{
DialogLayout::DialogLayout(wxWindow* parent) : m_parent(parent), m_root(new wxBoxSizer(wxVERTICAL))
{
    m_open.push_back(m_root);
}

DialogLayout& DialogLayout::Push(wxSizer* sizer, int proportion)
{
    // The new sizer is pushed only after it is added, because the flags must be worked out for the
    // sizer that encloses it.
    Open()->Add(sizer, proportion, FlagsOfOpen(wxEXPAND | wxRESERVE_SPACE_EVEN_IF_HIDDEN), kGap);
    m_open.push_back(sizer);
    return *this;
}

bool DialogLayout::InRow() const
{
    // A group's wxStaticBoxSizer is a vertical wxBoxSizer too, so its items are laid out as in a
    // column.
    auto* box = dynamic_cast<wxBoxSizer*>(Open());
    return box && box->GetOrientation() == wxHORIZONTAL;
}

// Each item brings the gap on its leading side only, so two neighbours in a row stand kGap, 6
// pixels, apart and not 12.
int DialogLayout::FlagsOfOpen(int flags) const
{
    // the items of a stack stand where the stack stands, which has its spacing
    if (dynamic_cast<StackSizer*>(Open()))
        return flags;
    // spacing on every side but the one towards the next item of the sizer
    return flags | (InRow() ? (wxLEFT | wxTOP | wxBOTTOM) : (wxLEFT | wxRIGHT | wxTOP));
}

void DialogLayout::AddLine(wxWindow* window, int proportion, int flags)
{
    Add(window, proportion, flags | (InRow() ? wxALIGN_CENTER_VERTICAL : 0));
}

DialogLayout& DialogLayout::Row(int proportion)
{
    return Push(new wxBoxSizer(wxHORIZONTAL), proportion);
}

DialogLayout& DialogLayout::Column(int proportion)
{
    return Push(new wxBoxSizer(wxVERTICAL), proportion);
}

DialogLayout& DialogLayout::Group(const std::string& title, int proportion, int id)
{
    // The controls created for a group get m_parent as their parent too, so they are siblings of
    // this box and not its children.
    auto* box = new wxStaticBox(m_parent, id, ToWx(title));
    return Push(new wxStaticBoxSizer(box, wxVERTICAL), proportion);
}

DialogLayout& DialogLayout::Stack(int proportion)
{
    return Push(new StackSizer, proportion);
}

DialogLayout& DialogLayout::End()
{
    // The root stays on the stack, so Open always finds an element; one End too many does nothing.
    if (m_open.size() <= 1)
        return *this;
    // A group's last control keeps the gap to the frame below it too (a
    // row keeps it inside itself).
    if (auto* group = dynamic_cast<wxStaticBoxSizer*>(Open()); group && !group->IsEmpty())
        if (const wxSizerItem* last = group->GetItem(group->GetItemCount() - 1);
            last && last->IsWindow())
            group->AddSpacer(kGap);
    m_open.pop_back();
    return *this;
}

DialogLayout& DialogLayout::Add(wxWindow* window, int proportion, int flags)
{
    Open()->Add(window, proportion, FlagsOfOpen(flags | wxRESERVE_SPACE_EVEN_IF_HIDDEN), kGap);
    return *this;
}

DialogLayout& DialogLayout::Space(int pixels)
{
    Open()->AddSpacer(pixels);
    return *this;
}

DialogLayout& DialogLayout::Stretch()
{
    Open()->AddStretchSpacer();
    return *this;
}

wxStaticText* DialogLayout::Label(int id, const std::string& text, int proportion)
{
    auto* label = new wxStaticText(m_parent, id, ToWx(text));
    AddLine(label, proportion);
    return label;
}

wxButton* DialogLayout::Button(int id, const std::string& text)
{
    auto* button = new wxButton(m_parent, id, ToWx(text));
    AddLine(button, 0);
    return button;
}

wxCheckBox* DialogLayout::Check(int id, const std::string& text)
{
    auto* box = new wxCheckBox(m_parent, id, ToWx(text));
    AddLine(box, 0);
    return box;
}

wxTextCtrl* DialogLayout::Edit(int id, const std::string& text, long style, int proportion)
{
    auto* edit = new wxTextCtrl(m_parent, id, ToWx(text), wxDefaultPosition, wxDefaultSize, style);
    // A multi-line edit fills the space across its sizer. A single-line one does so only in a
    // column, because in a row wxEXPAND would override the vertical centring that AddLine asks
    // for.
    if (style & wxTE_MULTILINE)
        Add(edit, proportion, wxEXPAND);
    else
        AddLine(edit, proportion, InRow() ? 0 : wxEXPAND);
    return edit;
}

wxStaticBitmap* DialogLayout::Picture(int id, const wxBitmap& bitmap)
{
    auto* picture = new wxStaticBitmap(m_parent, id, bitmap);
    Add(picture, 0, 0);
    return picture;
}

void DialogLayout::Buttons(std::initializer_list<std::pair<int, std::string>> buttons)
{
    while (m_open.size() > 1)
        m_open.pop_back();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The stretch takes up the free width and so pushes the buttons to the right.
    row->AddStretchSpacer();
    auto* dialog = dynamic_cast<wxDialog*>(m_parent);
    bool first = true;
    for (const auto& [id, text] : buttons)
    {
        auto* button = new wxButton(m_parent, id, ToWx(text));
        row->Add(button, 0, wxLEFT | wxRESERVE_SPACE_EVEN_IF_HIDDEN, kGap);
        if (first)
            button->SetDefault();
        first = false;
        if (dialog && (id == kOk || id == kCancel))
        {
            // Enter and Escape press these buttons
            if (id == kOk)
                dialog->SetAffirmativeId(kOk);
            else
                dialog->SetEscapeId(kCancel);
            // on the dialog, after a view's logic that comes first (WxDialogView)
            const int result = id;
            // Clicks travel from the button up to its dialog, so the handler is bound there for
            // this id only. It captures result because lambdas cannot capture a structured binding
            // such as id before C++20.
            dialog->Bind(
                wxEVT_BUTTON,
                [dialog, result](wxCommandEvent&)
                {
                    // OK leaves the dialog open when validation or the data transfer fails; cancel
                    // skips both.
                    if (result == kOk && (!dialog->Validate() || !dialog->TransferDataFromWindow()))
                        return;
                    // EndModal is allowed only while ShowModal runs. A modeless dialog is hidden
                    // but not destroyed, and its return code can still be read.
                    if (dialog->IsModal())
                        dialog->EndModal(result);
                    else
                    {
                        dialog->SetReturnCode(result);
                        dialog->Hide();
                    }
                },
                id);
        }
    }
    m_root->Add(row, 0, wxEXPAND | wxALL, kGap);
}

int DialogLayout::CaptionWidth(wxWindow* window)
{
    // the window manager writes the caption in bold, between the window's
    // icon and its three buttons
    const wxFont bold = window->GetFont().Bold();
    int width = 0;
    window->GetTextExtent(window->GetLabel(), &width, nullptr, nullptr, nullptr, &bold);
    // The text is measured in real pixels, so only the constant is converted. Without scaling a
    // text 200 wide gives 310.
    return width + window->FromDIP(kCaptionFrame);
}

void DialogLayout::Finish()
{
    // The window takes ownership of the root and the sizers nested in it, and the fitted size
    // becomes its minimum size.
    m_parent->SetSizerAndFit(m_root);
    if (!m_parent->IsTopLevel())
        return;
    // a window narrower than its caption would show it cut
    if (const int caption = CaptionWidth(m_parent); m_parent->GetSize().x < caption)
    {
        // The minimum is raised as well, so that the user cannot shrink the window below its
        // caption.
        wxSize least = m_parent->GetMinSize();
        least.x = std::max(least.x, caption);
        m_parent->SetMinSize(least);
        m_parent->SetSize(wxSize(caption, m_parent->GetSize().y));
    }
    // Centring uses the current size, so it has to follow the widening.
    m_parent->Centre();
}
} // namespace platform
