#include "platform/wx/WrapLabel.h"

namespace platform
{
WrapLabel::WrapLabel(wxWindow* parent, int id, const wxString& text, int width)
    : wxStaticText(parent, id, wxString()), m_width(width)
{
    SetLabel(text);
}

void WrapLabel::SetLabel(const wxString& text)
{
    if (m_wrapping)
    {
        // the wrapped form, from Wrap itself
        wxStaticText::SetLabel(text);
        return;
    }
    m_text = text;
    m_wrapping = true;
    wxStaticText::SetLabel(text);
    Wrap(m_width);
    m_wrapping = false;
    // as tall as the wrapped lines, never wider than the width
    SetMinSize(wxSize(m_width, -1));
    InvalidateBestSize();
}
} // namespace platform
