/*
 * Shows underlined, coloured text and turns a left click on it into opening the address and
 * sending a button event. Entering and leaving set m_hover, Open sets m_visited, and UpdateColour
 * has to run after either changes, as it derives the colour from them.
 */
#include "platform/wx/LinkLabel.h"

#include "platform/shell/Browser.h"

namespace platform
{
namespace
{
const wxColour kLink(0, 0, 255);
const wxColour kHover(100, 100, 255);
const wxColour kVisited(0, 0, 255);
} // namespace

LinkLabel::LinkLabel(wxWindow* parent, int id, const wxString& text, const std::string& url)
    : wxGenericStaticText(parent, id, text), m_url(url)
{
    wxFont font = GetFont();
    font.SetUnderlined(true);
    SetFont(font);
    SetCursor(wxCursor(wxCURSOR_HAND));
    UpdateColour();
    Bind(wxEVT_ENTER_WINDOW, &LinkLabel::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &LinkLabel::OnLeave, this);
    Bind(wxEVT_LEFT_UP, &LinkLabel::OnLeftUp, this);
}

bool LinkLabel::Open()
{
    const bool opened = OpenWebAddress(m_url);
    // The link counts as visited and the button event goes out even when the browser could not be
    // started; just the return value tells the difference.
    m_visited = true;
    UpdateColour();
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    ProcessWindowEvent(click);
    return opened;
}

void LinkLabel::OnEnter(wxMouseEvent& event)
{
    m_hover = true;
    UpdateColour();
    event.Skip();
}

void LinkLabel::OnLeave(wxMouseEvent& event)
{
    m_hover = false;
    UpdateColour();
    event.Skip();
}

void LinkLabel::OnLeftUp(wxMouseEvent& event)
{
    // A button released outside the label's area opens nothing.
    if (wxRect(GetClientSize()).Contains(event.GetPosition()))
        Open();
    event.Skip();
}

void LinkLabel::UpdateColour()
{
    // Hovering wins over the visited state.
    SetForegroundColour(m_hover ? kHover : (m_visited ? kVisited : kLink));
    Refresh();
}
} // namespace platform
