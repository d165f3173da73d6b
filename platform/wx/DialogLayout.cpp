#include "platform/wx/DialogLayout.h"

#include "platform/wx/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace platform
{
DialogLayout::DialogLayout(wxWindow* parent) : m_parent(parent), m_root(new wxBoxSizer(wxVERTICAL))
{
    m_open.push_back(m_root);
}

DialogLayout& DialogLayout::Push(wxSizer* sizer, int proportion)
{
    Open()->Add(sizer, proportion, FlagsOfOpen(wxEXPAND), kGap);
    m_open.push_back(sizer);
    return *this;
}

int DialogLayout::FlagsOfOpen(int flags) const
{
    // spacing on every side but the one towards the next item of the sizer
    auto* box = dynamic_cast<wxBoxSizer*>(Open());
    const bool row = box && box->GetOrientation() == wxHORIZONTAL;
    return flags | (row ? (wxLEFT | wxTOP | wxBOTTOM) : (wxLEFT | wxRIGHT | wxTOP));
}

DialogLayout& DialogLayout::Row(int proportion)
{
    return Push(new wxBoxSizer(wxHORIZONTAL), proportion);
}

DialogLayout& DialogLayout::Column(int proportion)
{
    return Push(new wxBoxSizer(wxVERTICAL), proportion);
}

DialogLayout& DialogLayout::Group(const std::string& title, int proportion)
{
    return Push(new wxStaticBoxSizer(wxVERTICAL, m_parent, ToWx(title)), proportion);
}

DialogLayout& DialogLayout::End()
{
    if (m_open.size() > 1)
        m_open.pop_back();
    return *this;
}

DialogLayout& DialogLayout::Add(wxWindow* window, int proportion, int flags)
{
    Open()->Add(window, proportion, FlagsOfOpen(flags), kGap);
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
    auto* box = dynamic_cast<wxBoxSizer*>(Open());
    const bool row = box && box->GetOrientation() == wxHORIZONTAL;
    Add(label, proportion, row ? wxALIGN_CENTER_VERTICAL : 0);
    return label;
}

wxButton* DialogLayout::Button(int id, const std::string& text)
{
    auto* button = new wxButton(m_parent, id, ToWx(text));
    Add(button, 0, 0);
    return button;
}

wxCheckBox* DialogLayout::Check(int id, const std::string& text)
{
    auto* box = new wxCheckBox(m_parent, id, ToWx(text));
    Add(box, 0, 0);
    return box;
}

wxTextCtrl* DialogLayout::Edit(int id, const std::string& text, long style, int proportion)
{
    auto* edit = new wxTextCtrl(m_parent, id, ToWx(text), wxDefaultPosition, wxDefaultSize, style);
    Add(edit, proportion, wxEXPAND);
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
    row->AddStretchSpacer();
    auto* dialog = dynamic_cast<wxDialog*>(m_parent);
    bool first = true;
    for (const auto& [id, text] : buttons)
    {
        auto* button = new wxButton(m_parent, id, ToWx(text));
        row->Add(button, 0, wxLEFT, kGap);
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
            const int result = id;
            button->Bind(wxEVT_BUTTON,
                         [dialog, result](wxCommandEvent&)
                         {
                             if (result == kOk &&
                                 (!dialog->Validate() || !dialog->TransferDataFromWindow()))
                                 return;
                             if (dialog->IsModal())
                                 dialog->EndModal(result);
                             else
                             {
                                 dialog->SetReturnCode(result);
                                 dialog->Hide();
                             }
                         });
        }
    }
    m_root->Add(row, 0, wxEXPAND | wxALL, kGap);
}

void DialogLayout::Finish()
{
    m_parent->SetSizerAndFit(m_root);
    if (m_parent->IsTopLevel())
        m_parent->Centre();
}
} // namespace platform
