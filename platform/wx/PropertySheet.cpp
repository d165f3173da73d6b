#include "platform/wx/PropertySheet.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

namespace platform
{
PropertySheet::PropertySheet(wxWindow* parent, const std::string& caption, unsigned buttons)
    : SheetDialog(parent, caption, SheetFlow::Kind::Tabs)
{
    constexpr int gap = DialogLayout::kGap;
    auto* book = new wxNotebook(this, wxID_ANY);
    book->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &PropertySheet::OnPageChanging, this);
    SetBook(book);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    auto addButton = [this, row](int id, const char* text, void (SheetDialog::*press)())
    {
        row->Add(new wxButton(this, id, ToWx(text)), 0, wxLEFT, gap);
        BindButton(id, press);
    };
    addButton(kIdOk, "OK", &PropertySheet::PressOk);
    addButton(kIdCancel, "Abbrechen", &PropertySheet::PressCancel);
    if (buttons & kApplyButton)
        addButton(kIdApply,
                  "\xDC"
                  "bernehmen",
                  &PropertySheet::PressApply);
    if (buttons & kHelpButton)
        addButton(kIdHelp, "Hilfe", &PropertySheet::PressHelp);
    if (auto* ok = dynamic_cast<wxButton*>(FindWindow(kIdOk)))
        ok->SetDefault();
    SetAffirmativeId(kIdOk);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(book, 1, wxEXPAND | wxALL, gap);
    sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizer(sizer);
}

void PropertySheet::OnPageChanging(wxBookCtrlEvent& event)
{
    // the flow decides: the active page may keep the tab. The book is put
    // back on the flow's page afterwards, as the toolkit does not hold back
    // every change it was asked to veto.
    event.Veto();
    const int index = event.GetSelection();
    CallAfter(
        [this, index]
        {
            Flow().SetActivePage(index);
            if (Flow().ActivePage() >= 0)
                ShowPage(Flow().ActivePage());
        });
}
} // namespace platform
