/*
 * Shows a prompt request as a modal toolkit message box and turns the button pressed back into a
 * PromptAnswer. Ask finds the parent window in the map that SetOwnerView fills, combines the flags
 * from ButtonStyle and IconStyle, sets the German labels, blocks in ShowModal and passes the
 * result to AnswerOf. ButtonStyle and AnswerOf must agree on which standard id stands for which
 * answer.
 */
#include "platform/wx/WxPrompter.h"

#include "platform/wx/WxText.h"

#include <wx/msgdlg.h>
// after msgdlg.h, which declares its base
#include <wx/generic/msgdlgg.h>

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

namespace platform
{
namespace
{
long ButtonStyle(PromptButtons buttons)
{
    switch (buttons)
    {
    case PromptButtons::Ok:
        return wxOK;
    case PromptButtons::OkCancel:
    // Retry takes the place of the OK button: Ask relabels it, and AnswerOf turns wxID_OK back
    // into Retry for this set.
    case PromptButtons::RetryCancel:
        return wxOK | wxCANCEL;
    case PromptButtons::YesNo:
        return wxYES_NO;
    case PromptButtons::YesNoCancel:
        return wxYES_NO | wxCANCEL;
    }
    return wxOK;
}

long IconStyle(PromptIcon icon)
{
    switch (icon)
    {
    case PromptIcon::None:
        // no icon flag at all: the toolkit's box takes wxICON_NONE for a
        // wrong flag, asserts and shows the error icon
        return 0;
    case PromptIcon::Information:
        return wxICON_INFORMATION;
    case PromptIcon::Question:
        return wxICON_QUESTION;
    case PromptIcon::Warning:
        return wxICON_WARNING;
    case PromptIcon::Stop:
        return wxICON_ERROR;
    }
    return 0;
}

PromptAnswer AnswerOf(int result, PromptButtons buttons)
{
    switch (result)
    {
    case wxID_OK:
        return buttons == PromptButtons::RetryCancel ? PromptAnswer::Retry : PromptAnswer::Ok;
    case wxID_CANCEL:
        return PromptAnswer::Cancel;
    case wxID_YES:
        return PromptAnswer::Yes;
    case wxID_NO:
        return PromptAnswer::No;
    }
    // An id that none of the cases names yields None, so callers can tell it from a real answer.
    return PromptAnswer::None;
}
} // namespace

WxPrompter::~WxPrompter() = default;

// The map holds plain pointers, so an entry must be removed before its view is destroyed. A second
// call for the same owner replaces the view.
void WxPrompter::SetOwnerView(platform::Window* owner, wxWindow* view)
{
    m_views[owner] = view;
}

void WxPrompter::RemoveOwnerView(platform::Window* owner)
{
    m_views.erase(owner);
}

PromptAnswer WxPrompter::Ask(const platform::PromptRequest& request)
{
    // Stays null without an owner, or with one that has no view registered; the box is shown all
    // the same.
    wxWindow* parent = nullptr;
    if (request.owner)
    {
        auto found = m_views.find(request.owner);
        if (found != m_views.end())
            parent = found->second;
    }
    // OkCancel with Warning, for example, gives wxOK | wxCANCEL | wxICON_WARNING | wxCENTRE.
    long style = ButtonStyle(request.buttons) | IconStyle(request.icon) | wxCENTRE;
    if (request.systemModal)
        style |= wxSTAY_ON_TOP;
    // The toolkit's own box, not the system's: the system's shows no icon
    // for a question, a warning, a notice or an error.
    wxGenericMessageDialog box(parent, ToWx(request.text), ToWx(request.caption), style);
    if (request.buttons == PromptButtons::RetryCancel)
        box.SetOKCancelLabels(wxString::FromUTF8(kRetryLabel), wxString::FromUTF8(kCancelLabel));
    else if (request.buttons == PromptButtons::OkCancel)
        box.SetOKCancelLabels(wxString::FromUTF8("OK"), wxString::FromUTF8(kCancelLabel));
    else if (request.buttons == PromptButtons::YesNoCancel)
        box.SetYesNoCancelLabels(wxString::FromUTF8("&Ja"), wxString::FromUTF8("&Nein"),
                                 wxString::FromUTF8(kCancelLabel));
    else if (request.buttons == PromptButtons::YesNo)
        box.SetYesNoLabels(wxString::FromUTF8("&Ja"), wxString::FromUTF8("&Nein"));
    return AnswerOf(box.ShowModal(), request.buttons);
}
} // namespace platform
