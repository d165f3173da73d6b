#pragma once
#include <string>

class CTarifSettings;

// The logic of the dialog "Benutzerdefinierte Rechnung": a period typed by
// date and time, checked, and the HTML bill of it opened.
class CDlgCustomBill
{
  public:
    enum ControlId
    {
        kFromDate = 1009,
        kFromTime = 1116,
        kToDate = 1021,
        kToTime = 1117,
        kShowButton = 1000,
        kCloseButton = 2,
        kHelpButton = 1001
    };
    static constexpr int kHelpTopic = 3300;

    // What the dialog's window offers the logic.
    class View
    {
      public:
        virtual ~View() = default;
        virtual std::string GetFieldText(int id) = 0;
        virtual void SetFieldText(int id, const std::string& text) = 0;
        // The rich-text information dialog with the text in its markup.
        virtual void ShowRichInfo(const std::string& text, bool helpMode) = 0;
    };

    void SetView(View* view) { m_pView = view; }
    // Borrowed; may be absent, which changes only the help.
    void SetSettings(CTarifSettings* settings) { m_pSettings = settings; }
    void SetSortByProvider(bool sort) { m_bSortByProvider = sort; }

    // Today's date in both date fields, the current time in both time fields.
    void OnInitDialog();
    // Button 1000: checks the period and shows its bill; the dialog stays open.
    void OnShow();
    void OnHelp();

    // "14.12.2005", "1.1.05": day, month and year; a two-digit year below 50 is 20xx.
    static bool CheckDate(const std::string& text, int& day, int& month, int& year);
    // "09:41", "12:5": hour and minute.
    static bool CheckTime(const std::string& text, int& hour, int& minute);

  private:
    void TakeFieldTexts();

    View* m_pView = nullptr;
    std::string m_strFromTime;
    std::string m_strToTime;
    std::string m_strFromDate;
    std::string m_strToDate;
    bool m_bSortByProvider = false;
    CTarifSettings* m_pSettings = nullptr;
};
