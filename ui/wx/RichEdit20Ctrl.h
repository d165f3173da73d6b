#pragma once
#include <wx/richtext/richtextctrl.h>

#include <string>

struct CRichInfoText;

// Whether the formatted-text control can be used; always so with the
// toolkit's own control, kept for the callers that ask before showing.
bool InitRichEdit20();

// The read-only formatted text of the information dialogs: bold and
// underlined ranges, and web addresses as links when automatic detection
// is on (a click reports wxEVT_TEXT_URL with the address).
class CRichEdit20Ctrl : public wxRichTextCtrl
{
  public:
    CRichEdit20Ctrl() = default;
    bool Create(long style, const wxRect& rect, wxWindow* parent, int id);

    void SetAutoURLDetect(bool enable) { m_bAutoUrl = enable; }
    bool GetAutoURLDetect() const { return m_bAutoUrl; }
    // Replaces the content; the caret goes to the start.
    void SetRichText(const CRichInfoText& text);

  private:
    bool m_bAutoUrl = false;
};
