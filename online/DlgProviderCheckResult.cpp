/*
 * Keeps and shows the ranking of measured provider speeds. The constructor loads the stored list
 * and, if given a provider, enters the new speed, sorts and saves at once, so the result is on
 * disk before a window exists. OnInitDialog then turns the list into rows, marks the current
 * provider and fits the columns, which OnSize repeats on later changes. OnOK stores the window's
 * place and posts a message to the parent. Controller, settings and tariff model may each be
 * missing; the steps that need them are then left out.
 */
#include "online/DlgProviderCheckResult.h"

#include "connection/OnlineController.h"
#include "online/OnlineTaskParent.h"
#include "online/TarifUpdateTask.h"
#include "platform/base/Clock.h"
#include "platform/base/DateText.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/StringTable.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/MessageLoop.h"
#include "platform/shell/Browser.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProvider.h"

#include <algorithm>
#include <utility>

const char* const CDlgProviderCheckResult::kHeading =
    "Die \xDC"
    "bertragungsgeschwindigkeiten,\nder von Ihnen getesteten Anbieter an Ihrem Standort.";
const char* const CDlgProviderCheckResult::kNotice =
    "Bitte beachten Sie, die aufgef\xFChrten Werte sind nur N\xE4herungswerte.\nF\xFCr die "
    "Richtigkeit \xFC"
    "bernimmt die Firma Korvex AG keine Gew\xE4hr. ";

namespace
{
// The four column units add up to this width: 25 + 185 + 60 + 102 = 372.
constexpr int kLayoutWidth = 372;
constexpr int kColumnUnits[4] = {25, 185, 60, 102};
constexpr unsigned kHelpTexts[] = {5609, 5610, 5140};

// Two characters, one for free minutes and one for registration: "F_" has free minutes and needs
// no registration, "_A" has none and still needs one, "_R" is registered.
std::string Marks(const CTarifProvider& provider)
{
    std::string marks = provider.HasFreeMinutes() ? "F" : "_";
    if (!provider.IsRegistrationRequired())
        marks += "_";
    else
        marks += provider.IsRegistered() ? "R" : "A";
    return marks;
}

std::string SpeedColumn(const CProviderCheckData& data)
{
    const double speed = data.SpeedValue();
    // Written as a negated comparison so that a value that is not a number also ends up as an
    // error, along with zero, negative and too large ones.
    if (!(speed > 0.0) || speed > CTarifUpdateTask::kMaxSpeed)
        return "Fehler";
    // The stored text is shown, not the parsed number, with a decimal comma: "12.5" becomes
    // "12,5".
    std::string text = data.m_strSpeed;
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}
} // namespace

CDlgProviderCheckResult::CDlgProviderCheckResult(COnlineController* controller,
                                                 const std::string& providerId,
                                                 const std::string& speed,
                                                 COnlineTaskParent* parent)
    : m_pController(controller), m_pParent(parent), m_now(platform::Now())
{
    if (m_pController)
    {
        m_pSettings = m_pController->GetSettings();
        m_pTarifModel = m_pController->GetTarifModel();
    }
    // damaged or foreign data start an empty list; the next measurement replaces the file
    const std::string path = FilePath();
    if (path.empty() || !CProviderCheckData::LoadFile(path, m_results))
        m_results.clear();
    // With a provider this is a new measurement; without one the list is just being looked at, and
    // the row to mark is that of the connected provider, if there is one.
    if (!providerId.empty())
        Record(providerId, speed);
    else if (m_pController && m_pController->IsConnected() && m_pController->GetProvider())
        m_strCurrentId = m_pController->GetProvider()->GetId();
}

// Empty without settings or a program folder; callers then neither load nor save, and the list
// lives in memory alone.
std::string CDlgProviderCheckResult::FilePath() const
{
    const std::string folder = m_pSettings ? m_pSettings->GetPATH() : std::string();
    return folder.empty() ? std::string()
                          : platform::JoinPath(folder, CProviderCheckData::kFileName);
}

// Holds one entry per provider: a new measurement overwrites the old speed and date, and the date
// counts as valid again. The whole list is then sorted and written.
void CDlgProviderCheckResult::Record(const std::string& providerId, const std::string& speed)
{
    m_strCurrentId = providerId;
    auto it =
        std::find_if(m_results.begin(), m_results.end(),
                     [&](const CProviderCheckData& d) { return d.m_strProviderId == providerId; });
    if (it != m_results.end())
    {
        it->m_date = m_now;
        it->m_nDateStatus = CProviderCheckData::kDateValid;
        it->m_strSpeed = speed;
    }
    else
    {
        m_results.emplace_back(m_now, speed, providerId);
    }
    SortBySpeed(m_results);
    const std::string path = FilePath();
    if (!path.empty())
        CProviderCheckData::SaveFile(path, m_results);
}

// Equal speeds are not swapped with each other but can still change order: A 5, B 5, C 9 becomes
// C, B, A, because C trades places with A. A library sort could order ties differently. Writing j
// + 1 < size keeps an empty list from wrapping below zero.
void CDlgProviderCheckResult::SortBySpeed(CProviderCheckData::List& results)
{
    // each place takes the fastest of those after it, as the list always did
    for (size_t j = 0; j + 1 < results.size(); ++j)
        for (size_t k = j + 1; k < results.size(); ++k)
            if (results[k].SpeedValue() > results[j].SpeedValue())
                std::swap(results[j], results[k]);
}

// Scales the units to the width and cuts off fractions, so the sum can fall a little short: 744
// gives 50, 370, 120 and 204, while 400 gives 26, 198, 64 and 109, which is 397.
CProviderCheckResultView::Widths CDlgProviderCheckResult::ColumnWidths(int width)
{
    CProviderCheckResultView::Widths widths{};
    for (size_t i = 0; i < widths.size(); ++i)
        widths[i] = static_cast<int>(static_cast<double>(width) / kLayoutWidth * kColumnUnits[i]);
    return widths;
}

// Expects the list sorted by speed, since places are given by comparing neighbours. currentId goes
// both ways: if empty, it becomes the first provider listed. currentRow stays -1 if that provider
// has no row.
std::vector<CProviderCheckResultView::Texts>
CDlgProviderCheckResult::MakeRows(const CProviderCheckData::List& results, const CTarifModel& model,
                                  std::string& currentId, int& currentRow)
{
    std::vector<CProviderCheckResultView::Texts> rows;
    currentRow = -1;
    // An empty list gives one row with a notice. A list whose providers are all unknown gives no
    // row at all.
    if (results.empty())
    {
        rows.push_back({"", kNoResults, "", ""});
        return rows;
    }
    int place = 0;
    std::string previousSpeed;
    for (const CProviderCheckData& data : results)
    {
        const CTarifProvider* provider = model.FindProvider(data.m_strProviderId);
        if (!provider)
            continue; // measured once, no longer in the tariff data
        // Counts the rows made so far, so providers that were skipped leave no gap in the places.
        const int number = static_cast<int>(rows.size()) + 1;
        if (rows.empty())
        {
            if (currentId.empty())
                currentId = data.m_strProviderId;
            place = 1;
        }
        else if (data.m_strSpeed != previousSpeed)
        {
            // Equal speeds share a place and the next one skips ahead: 9, 9, 5 gives places 1, 1,
            // 3. The texts are compared, so "5.0" and "5.00" count as different.
            place = number;
        }
        previousSpeed = data.m_strSpeed;
        const std::string name = provider->GetName();
        // Places up to 9 get a leading space to take as many characters as two-digit ones.
        rows.push_back({Marks(*provider),
                        platform::FormatC(place <= 9 ? " %d. %s" : "%d. %s", place, name.c_str()),
                        SpeedColumn(data),
                        data.m_nDateStatus == CProviderCheckData::kDateValid
                            ? platform::DateTimeText(data.m_date)
                            : std::string()});
        if (data.m_strProviderId == currentId)
            currentRow = number - 1;
    }
    return rows;
}

void CDlgProviderCheckResult::OnInitDialog(CProviderCheckResultView* view)
{
    m_pView = view;
    const CSettings::Rect stored =
        m_pSettings ? m_pSettings->GetProviderGroesse() : CSettings::Rect{};
    // An all-zero rectangle means that no place has been stored yet, so the smallest size is used.
    if (stored == CSettings::Rect{})
        m_pView->SetWindowSize(kMinWidth, kMinHeight);
    else
        m_pView->SetWindowRect(stored);
    // Read back from the view, which knows the real size whichever branch set it.
    const CSettings::Rect rect = m_pView->GetWindowRect();
    m_pView->SetColumns({"", "Anbieter", "kbyte/s", "Datum"}, ColumnWidths(rect.right - rect.left));
    int currentRow = -1;
    if (m_pTarifModel)
        for (const auto& row : MakeRows(m_results, *m_pTarifModel, m_strCurrentId, currentRow))
            m_pView->AddRow(row);
    // Rows can thus be built once per object; another OnInitDialog would show the notice for an
    // empty list.
    m_results.clear(); // the file is the only store
    if (currentRow >= 0)
        m_pView->ShowRow(currentRow);
    // Comes last: it replaces the first widths, taken from the window, by ones for the list's
    // inner width, or enlarges a window that is too small.
    OnSize(rect.right - rect.left, rect.bottom - rect.top);
}

void CDlgProviderCheckResult::OnSize(int width, int height)
{
    if (!m_pView)
        return;
    // Just the side that is too small is raised and the other keeps its size. The columns are left
    // alone in this pass.
    if (width < kMinWidth || height < kMinHeight)
        m_pView->SetWindowSize(std::max(width, kMinWidth), std::max(height, kMinHeight));
    else
        m_pView->SetColumnWidths(ColumnWidths(m_pView->GetListClientWidth()));
}

void CDlgProviderCheckResult::OnOK()
{
    if (m_pView && m_pSettings)
        m_pSettings->SetProviderGroesse(m_pView->GetWindowRect());
    platform::MessageLoop* loop = platform::GetLoop();
    // Posted and not called directly, so the parent handles it from the loop after this method has
    // returned.
    if (loop && m_pParent)
        loop->Post(m_pParent->GetWindow(), MYWM_RANKING_CLOSED, kRankingClosed, 0);
}

void CDlgProviderCheckResult::OnHelp()
{
    // With settings the help topic is opened from the program folder; without them the folder is
    // unknown, and the text is put together from the program's own strings and shown in the view.
    if (m_pSettings)
    {
        platform::OpenHelpTopic(
            platform::NativePath(platform::JoinPath(m_pSettings->GetPATH(), "help")), kHelpTopic);
        return;
    }
    std::string text;
    for (unsigned id : kHelpTexts)
        text += platform::ProgramString(id);
    if (m_pView)
        m_pView->ShowRichHelp(text);
}
