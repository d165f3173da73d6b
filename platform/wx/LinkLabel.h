#pragma once
#include <wx/stattext.h>
// after the port's own static text, which it must not replace
#include <wx/generic/stattextg.h>

#include <string>

namespace platform
{
// A text that looks and acts like a link: underlined, blue (lighter while the
// mouse is over it), a hand cursor. A click opens its address in the user's
// browser, only an http or https address and as one argument
// (platform::OpenWebAddress), and is reported as a button event of its id.
class LinkLabel : public wxGenericStaticText
{
  public:
    LinkLabel(wxWindow* parent, int id, const wxString& text, const std::string& url);

    void SetUrl(const std::string& url) { m_url = url; }
    const std::string& GetUrl() const { return m_url; }
    bool IsVisited() const { return m_visited; }
    // What a click does; answers whether the browser could be started.
    bool Open();

  private:
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void UpdateColour();

    std::string m_url;
    bool m_hover = false;
    bool m_visited = false;
};
} // namespace platform
