#pragma once
#include <wx/stattext.h>

namespace platform
{
// A text broken into lines at a width in pixels, again whenever it changes,
// so a message the program puts in at run time stays inside its place.
class WrapLabel : public wxStaticText
{
  public:
    WrapLabel(wxWindow* parent, int id, const wxString& text, int width);

    void SetLabel(const wxString& text) override;
    // The text as given, without the breaks.
    wxString GetLabel() const override { return m_text; }

  private:
    wxString m_text;
    int m_width;
    bool m_wrapping = false;
};
} // namespace platform
