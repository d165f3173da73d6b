#pragma once
#include "platform/wx/LinkLabel.h"

#include <string>

// The notice link of the update dialog, on the toolkit's link control: it
// takes the size of its text, shows its address as its tip, and a click
// opens the address in the browser, an http or https address only and as
// one argument, never through a shell.
class CHyperlinkStatic : public platform::LinkLabel
{
  public:
    CHyperlinkStatic(wxWindow* parent, int id, const std::string& text);

    void SetLinkText(const std::string& text);
    void SetLinkUrl(const std::string& url);

    // Every text the link gets sizes it to the text.
    void SetLabel(const wxString& text) override;

  private:
    void OnEnter(wxMouseEvent& event);
};
