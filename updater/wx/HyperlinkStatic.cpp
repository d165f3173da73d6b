/*
 * Keeps a link control as large as its text: the constructor and later text changes end in
 * SetLabel, which measures, resizes and has the parent lay itself out again.
 */
#include "updater/wx/HyperlinkStatic.h"

#include "platform/wx/WxText.h"

CHyperlinkStatic::CHyperlinkStatic(wxWindow* parent, int id, const std::string& text)
    : platform::LinkLabel(parent, id, platform::ToWx(text), "")
{
    Bind(wxEVT_ENTER_WINDOW, &CHyperlinkStatic::OnEnter, this);
    // The base constructor cannot reach this class's override, so the first text is set again here
    // to size the control.
    SetLabel(GetLabel());
}

void CHyperlinkStatic::SetLinkText(const std::string& text)
{
    SetLabelText(platform::ToWx(text));
}

void CHyperlinkStatic::SetLinkUrl(const std::string& url)
{
    SetUrl(url);
}

void CHyperlinkStatic::SetLabel(const wxString& text)
{
    platform::LinkLabel::SetLabel(text);
    const wxSize extent = GetTextExtent(GetLabelText());
    const wxSize size(extent.x + 4, extent.y + 2);
    SetMinSize(size);
    SetSize(size);
    if (GetParent())
        GetParent()->Layout();
}

void CHyperlinkStatic::OnEnter(wxMouseEvent& event)
{
    // the address may have changed since the last time
    SetToolTip(platform::ToWx(GetUrl()));
    event.Skip();
}
