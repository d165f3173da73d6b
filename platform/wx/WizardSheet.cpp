/*
 * Builds the wizard's button row and keeps it in step with the page flow. Presses reach the flow
 * through BindButton, while ShowWizardButtons turns a set of flags into shown, enabled and default
 * buttons. Next and finish share one place, and one of the two is shown at a time.
 */
#include "platform/wx/WizardSheet.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/StackSizer.h"
#include "platform/wx/WxText.h"

#include <wx/button.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/statline.h>

namespace platform
{
WizardSheet::WizardSheet(wxWindow* parent, const std::string& caption, bool helpButton)
    : SheetDialog(parent, caption, SheetFlow::Kind::Wizard)
{
    constexpr int gap = DialogLayout::kGap;
    auto* book = new wxSimplebook(this, wxID_ANY);
    SetBook(book);
    // The literal is split because a hex escape takes in all hex digits that follow it, and the
    // "c" is one.
    m_back = new wxButton(this, kIdWizardBack,
                          ToWx("< &Zur\xFC"
                               "ck"));
    m_next = new wxButton(this, kIdWizardNext, ToWx("&Weiter >"));
    m_finish = new wxButton(this, kIdWizardFinish, ToWx("Fertig stellen"));
    BindButton(kIdWizardBack, &WizardSheet::PressBack);
    BindButton(kIdWizardNext, &WizardSheet::PressNext);
    BindButton(kIdWizardFinish, &WizardSheet::PressFinish);

    // finish stands where next stands
    auto* forward = new StackSizer;
    // The reserved space keeps the hidden button in the size calculation, so the row doesn't shift
    // when the two swap.
    forward->Add(m_next, 0, wxEXPAND | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
    forward->Add(m_finish, 0, wxEXPAND | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    row->Add(m_back, 0);
    row->Add(forward, 0);
    row->Add(new wxButton(this, kIdCancel, ToWx("Abbrechen")), 0, wxLEFT, 2 * gap);
    BindButton(kIdCancel, &WizardSheet::PressCancel);
    if (helpButton)
    {
        row->Add(new wxButton(this, kIdHelp, ToWx("Hilfe")), 0, wxLEFT, gap);
        BindButton(kIdHelp, &WizardSheet::PressHelp);
    }
    m_finish->Hide();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(book, 1, wxEXPAND | wxALL, gap);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
    sizer->Add(row, 0, wxEXPAND | wxALL, gap);
    SetSizer(sizer);
}

void WizardSheet::ShowPage(int index)
{
    SheetDialog::ShowPage(index);
    const std::string& title = PageTitle(index);
    // A page without a title brings the sheet's caption back, so the title of the page before
    // doesn't stay.
    SetTitle(ToWx(title.empty() ? Caption() : title));
}

void WizardSheet::ShowWizardButtons(unsigned buttons)
{
    // kWizardDisabledFinish alone shows finish greyed out and hides next; with neither finish flag
    // next stands there, greyed out unless kWizardNext is set.
    const bool finishShown = buttons & (kWizardFinish | kWizardDisabledFinish);
    m_back->Enable(buttons & kWizardBack);
    m_next->Show(!finishShown);
    m_next->Enable(buttons & kWizardNext);
    m_finish->Show(finishShown);
    m_finish->Enable(buttons & kWizardFinish);
    (finishShown ? m_finish : m_next)->SetDefault();
}
} // namespace platform
