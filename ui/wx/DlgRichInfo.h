#pragma once
#include <wx/dialog.h>

#include <string>

class CRichEdit20Ctrl;
class wxTextUrlEvent;

// The modal dialogs of formatted read-only text: CDlgRichInfo with the
// markup of the tips, news and help texts, CDlgProviderDetails with plain
// text. Web addresses in them open in the browser (http and https only),
// which closes the dialog.
class CRichTextDialog : public wxDialog
{
  public:
    static constexpr int kTextId = 1061;

    CRichTextDialog(wxWindow* parent, const std::string& caption);
    CRichEdit20Ctrl* Text() const { return m_pText; }

  protected:
    void OnLink(wxTextUrlEvent& event);

  private:
    CRichEdit20Ctrl* m_pText;
};

class CDlgRichInfo
{
  public:
    static constexpr const char* kCaption = "Korvex Dalvano Tipp des Tages";
    static constexpr const char* kHelpCaption = "Hilfesystem Dalvano";

    // The dialog shows without an owner and comes to the top by itself.
    explicit CDlgRichInfo(wxWindow* parent = nullptr) { (void)parent; }
    void SetText(const std::string& text) { m_strText = text; }
    void SetHelpMode(int mode) { m_nHelpMode = mode; }
    // Shows the dialog modally; its result (1 for OK or a followed link).
    int Show();
    // The three calls in one: a text in its markup, shown modally.
    static int Show(const std::string& text, int helpMode);

    // The dialog as Show() runs it, for callers that show it themselves.
    CRichTextDialog* Create();

  private:
    int m_nHelpMode = 0;
    std::string m_strText;
};

class CDlgProviderDetails
{
  public:
    static constexpr const char* kCaption = "Providerdetails";

    explicit CDlgProviderDetails(wxWindow* parent = nullptr) { (void)parent; }
    void SetCaption(const std::string& caption) { m_strCaption = caption; }
    void SetText(const std::string& text) { m_strText = text; }
    int Show();
    CRichTextDialog* Create();

  private:
    std::string m_strCaption = kCaption;
    std::string m_strText;
};
