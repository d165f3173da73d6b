/*
 * Checks a period typed as two dates and two times and opens the bill for it. OnInitDialog fills
 * the fields with the present moment; OnShow reads them back through the view, runs them through
 * CheckDate and CheckTime, and hands the two resulting date values to a CCostLog. The first part
 * that fails gets a message and ends the attempt, so the log is not asked for a bill until the
 * whole period is valid.
 */
#include "costs/DlgCustomBill.h"

#include "costs/CostLog.h"
#include "platform/base/Clock.h"
#include "platform/base/DateText.h"
#include "platform/base/DateTime.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/StringTable.h"
#include "platform/loop/Prompter.h"
#include "platform/shell/Browser.h"
#include "settings/Settings.h"

namespace
{
constexpr unsigned kCaption = 5104;
constexpr unsigned kHelpText = 5133;
constexpr unsigned kHelpAddressText = 5140;

// True for an empty text as well, so callers check the length themselves.
bool AllDigits(std::string_view text)
{
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A part of one or two digits.
bool ShortNumber(std::string_view text, int& value)
{
    if (text.empty() || text.size() > 2 || !AllDigits(text))
        return false;
    value = platform::ParseInt(text);
    return true;
}

void Tell(const std::string& text, platform::PromptIcon icon)
{
    platform::AskUser(text, platform::ProgramString(kCaption), platform::PromptButtons::Ok, icon);
}
} // namespace

// The three results are written only when the whole date is valid; on false the caller's values
// are unchanged. The length limits follow from the shortest form, "1.1.05" with 6 characters, and
// the longest, "14.12.2005" with 10.
bool CDlgCustomBill::CheckDate(const std::string& text, int& day, int& month, int& year)
{
    if (text.size() < 6 || text.size() > 10)
        return false;
    const size_t dot1 = text.find('.');
    const size_t dot2 = dot1 == std::string::npos ? dot1 : text.find('.', dot1 + 1);
    if (dot2 == std::string::npos)
        return false;
    const std::string_view all(text);
    // Everything after the second dot, so a third dot ends up in here and fails the digit check.
    const std::string_view yearText = all.substr(dot2 + 1);
    int d = 0;
    int m = 0;
    if (!ShortNumber(all.substr(0, dot1), d) ||
        !ShortNumber(all.substr(dot1 + 1, dot2 - dot1 - 1), m) ||
        (yearText.size() != 2 && yearText.size() != 4) || !AllDigits(yearText))
        return false;
    int y = platform::ParseInt(yearText);
    // "05" becomes 2005 and "49" 2049, while "50" becomes 1950. A year of four digits is taken as
    // it stands.
    if (yearText.size() == 2)
        y += y < 50 ? 2000 : 1900;
    // The month is checked first, so DaysInMonth is asked about months 1 to 12 only. It needs the
    // full year to judge 29 February: "29.2.04" passes, "29.2.05" does not.
    if (m < 1 || m > 12 || d < 1 || d > platform::DaysInMonth(y, m))
        return false;
    day = d;
    month = m;
    year = y;
    return true;
}

// The colon has to be the third character, so the hour takes two digits: "09:41" passes and "9:41"
// does not. The minute may have one digit, and "12:5" is five past twelve. The length is tested
// before text[2] is read.
bool CDlgCustomBill::CheckTime(const std::string& text, int& hour, int& minute)
{
    if (text.size() > 5 || text.size() < 4 || text[2] != ':')
        return false;
    int h = 0;
    int m = 0;
    // digits only: a typed letter is no time, not midnight
    if (!ShortNumber(std::string_view(text).substr(0, 2), h) ||
        !ShortNumber(std::string_view(text).substr(3), m) || h > 23 || m > 59)
        return false;
    hour = h;
    minute = m;
    return true;
}

void CDlgCustomBill::OnInitDialog()
{
    // Taken once, so that date and time belong to the same moment even around midnight.
    const double now = platform::Now();
    const std::string date = platform::ShortDateText(now);
    // CheckTime accepts at most five characters, so anything beyond them is cut off.
    const std::string time = platform::ShortTimeText(now).substr(0, 5);
    m_strFromDate = m_strToDate = date;
    m_strFromTime = m_strToTime = time;
    if (!m_pView)
        return;
    m_pView->SetFieldText(kFromDate, date);
    m_pView->SetFieldText(kToDate, date);
    m_pView->SetFieldText(kFromTime, time);
    m_pView->SetFieldText(kToTime, time);
}

// Without a view the texts from before stay in place.
void CDlgCustomBill::TakeFieldTexts()
{
    if (!m_pView)
        return;
    m_strFromDate = m_pView->GetFieldText(kFromDate);
    m_strFromTime = m_pView->GetFieldText(kFromTime);
    m_strToDate = m_pView->GetFieldText(kToDate);
    m_strToTime = m_pView->GetFieldText(kToTime);
}

void CDlgCustomBill::OnShow()
{
    TakeFieldTexts();
    int fromDay = 0, fromMonth = 0, fromYear = 0;
    int toDay = 0, toMonth = 0, toYear = 0;
    if (!CheckDate(m_strFromDate, fromDay, fromMonth, fromYear))
    {
        Tell("Fehler bei der Eingebe des Datums bei \"Von\"", platform::PromptIcon::None);
        return;
    }
    if (!CheckDate(m_strToDate, toDay, toMonth, toYear))
    {
        Tell("Fehler bei der Eingebe des Datums bei \"Bis\"", platform::PromptIcon::None);
        return;
    }
    int fromHour = 0, fromMinute = 0, toHour = 0, toMinute = 0;
    if (!CheckTime(m_strFromTime, fromHour, fromMinute))
    {
        Tell("Fehler bei der Eingabe der Uhrzeit im Feld \"Von\"", platform::PromptIcon::Warning);
        return;
    }
    const double from = platform::MakeDate(fromYear, fromMonth, fromDay, fromHour, fromMinute, 0);
    if (!CheckTime(m_strToTime, toHour, toMinute))
    {
        Tell("Fehler bei der Eingabe der Uhrzeit im Feld \"Bis\"", platform::PromptIcon::Warning);
        return;
    }
    const double to = platform::MakeDate(toYear, toMonth, toDay, toHour, toMinute, 0);
    // Equal ends are allowed, which is also what the fields hold right after OnInitDialog. Both
    // ends are built with zero seconds.
    if (from > to)
    {
        Tell("Das Enddatum liegt vor dem Anfangsdatum", platform::PromptIcon::Warning);
        return;
    }
    CCostLog log;
    log.SetSettings(m_pSettings);
    log.SetSortByProvider(m_bSortByProvider);
    if (!log.ShowBill(from, to))
        Tell("Ihre Rechnungsdaten konnten nicht korrekt gelesen werden!",
             platform::PromptIcon::Stop);
}

// With settings the help topic is opened from the installation folder, and an empty folder means
// no help at all. The information text shown through the view serves the case without settings.
void CDlgCustomBill::OnHelp()
{
    if (m_pSettings)
    {
        const std::string folder = m_pSettings->GetPATH();
        if (!folder.empty())
            platform::OpenHelpTopic(platform::JoinPath(folder, "help"), kHelpTopic);
        return;
    }
    if (m_pView)
        m_pView->ShowRichInfo(platform::ProgramString(kHelpText) +
                                  platform::ProgramString(kHelpAddressText) +
                                  CSettings::GetServer(platform::servers::kHelpPages).Url(),
                              true);
}
