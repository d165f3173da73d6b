/*
 * Compares the tariff date the server announced with that of the installed data, asks the user and
 * has the download dialog fetch the new data. Both dates are read from the settings, so the server
 * information must have been read into them beforehand. After a download the server's date becomes
 * the installed one and the assignment store is reloaded. The provider test uses the same dialog
 * and follows the same steps after an OK, but without asking.
 */
#include "online/TarifUpdateTask.h"

#include "connection/OnlineController.h"
#include "online/DlgDownload.h"
#include "online/DlgProviderCheckResult.h"
#include "online/OnlineTaskParent.h"
#include "platform/base/Clock.h"
#include "platform/base/DateText.h"
#include "platform/base/Numbers.h"
#include "platform/base/StringTable.h"
#include "platform/loop/Prompter.h"
#include "settings/Settings.h"
#include "tariffs/AssignmentStore.h"
#include "tariffs/DateHelper.h"
#include "tariffs/TarifProvider.h"

#include <cctype>
#include <cmath>

namespace
{
constexpr unsigned kQuestionText = 5123;
constexpr unsigned kProgramCaption = 138;
constexpr size_t kDateLength = 10;  // "DD.MM.YYYY"
constexpr size_t kStampLength = 19; // the server's date with its time

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// "DD.MM.YYYY" as the day at 00:00; false when it names no calendar day.
bool ParseDay(const std::string& text, double& day)
{
    // The length is tested first, so the fixed positions used below all exist.
    if (text.size() != kDateLength || text[2] != '.' || text[5] != '.')
        return false;
    // Digits only, so that no sign or blank reaches ParseInt.
    for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return MakeValidDate(platform::ParseInt(text.substr(6, 4)),
                         platform::ParseInt(text.substr(3, 2)),
                         platform::ParseInt(text.substr(0, 2)), day);
}
} // namespace

CTarifUpdateTask::CTarifUpdateTask(COnlineController* controller)
    : COnlineTask(controller), m_strQuestion(platform::ProgramString(kQuestionText))
{
}

bool CTarifUpdateTask::IsDue()
{
    if (platform::ParseInt(m_pSettings->GetUpdateFrequence()) == 1)
        return false; // the automatic check is off
    const std::string stored = Trimmed(m_pSettings->GetCheckTarif());
    const double now = platform::Now();
    // The old value was taken out above, and today is written whatever the result, so a second
    // call on the same day returns false. While the check is switched off nothing is written.
    m_pSettings->SetCheckTarif(platform::ShortDateText(now));
    double day = 0.0;
    // An empty or unreadable entry counts as due. Otherwise whole days decide: with day 100
    // stored, 100.9 gives 0 and is not due, 101.1 gives 1 and is. A stored day in the future gives
    // a negative number and is not due, but today has replaced it by then.
    if (!ParseDay(stored, day))
        return true;
    // the stored day at this time of day against now: a whole day or more
    return std::floor(now) - day >= 1.0;
}

// Tests for a difference, not for a later date, so an older server date also counts as new. So
// does an installed date that is not exactly 19 characters long, an empty one included.
bool CTarifUpdateTask::IsNewTarifAvailable()
{
    std::string server = m_pSettings->GetTarifDate();
    if (server.size() < kDateLength)
        return false;
    server = server.substr(0, kStampLength);
    const std::string local = m_pSettings->GetCurrentTarif();
    return local.size() != kStampLength || local != server;
}

bool CTarifUpdateTask::Run(COnlineTaskParent* parent)
{
    if (!IsNewTarifAvailable())
        return false;
    const platform::PromptAnswer answer = platform::AskUser(
        m_strQuestion, platform::ProgramString(kProgramCaption), platform::PromptButtons::YesNo,
        platform::PromptIcon::Question, parent ? parent->GetWindow() : nullptr, true);
    // Without a parent the question is still asked, but RunDownloadDialog then returns false and
    // nothing is recorded.
    if (answer != platform::PromptAnswer::Yes || !RunDownloadDialog(parent))
        return false;
    // Set only after the dialog ended with OK; after a cancelled download the dates still differ
    // and the data are offered again.
    m_pSettings->SetCurrentTarif(m_pSettings->GetTarifDate());
    if (CAssignmentStore* store = m_pController->GetAssignmentStore())
        store->Reload();
    return true;
}

bool CTarifUpdateTask::RunDownloadDialog(COnlineTaskParent* parent)
{
    if (!parent)
        return false;
    CDlgDownload dialog;
    dialog.SetTask(this);
    dialog.m_bTestMode = false;
    return parent->RunDownloadDialog(dialog) == COnlineTaskParent::kIdOk;
}

bool CTarifUpdateTask::RunProviderTest(COnlineTaskParent* mainDlg, CTarifProvider* provider)
{
    if (!mainDlg)
        return false;
    mainDlg->SetConnectionStatus("Starte Anbieter-Test...");
    // Copied before the dialog and the reload, so the provider object is not touched after them.
    const std::string providerId = provider ? provider->GetId() : std::string();
    CDlgDownload dialog;
    dialog.SetTask(this);
    dialog.m_bTestMode = true;
    // Taken before the dialog runs, as the date is overwritten below and decides the result.
    const std::string oldDate = m_pSettings->GetCurrentTarif();
    // One byte for the umlaut. The escape ends there only because "u" is no hex digit; a letter
    // from a to f would be drawn into it.
    mainDlg->SetConnectionStatus("Anbieter-Test l\xE4uft...");
    // The test counts as the day's check, so IsDue returns false for the rest of the day.
    m_pSettings->SetCheckTarif(platform::ShortDateText(platform::Now()));
    if (!m_pController->IsConnected())
        return false;
    bool changed = false;
    if (mainDlg->RunDownloadDialog(dialog) == COnlineTaskParent::kIdOk)
    {
        const std::string newDate = m_pSettings->GetTarifDate();
        m_pSettings->SetCurrentTarif(newDate);
        changed = newDate != oldDate;
        if (CAssignmentStore* store = m_pController->GetAssignmentStore())
            store->Reload();
    }
    // Depends on the measurement alone: a speed is shown even when the dialog did not end with OK.
    // The result dialog is handed over to mainDlg as its owner.
    if (dialog.m_bMeasured)
        mainDlg->ShowProviderCheckResult(std::make_unique<CDlgProviderCheckResult>(
            m_pController, providerId, SpeedText(dialog.m_dBytes, dialog.m_dMilliseconds),
            mainDlg));
    mainDlg->SetConnectionStatus("Anbieter-Test beendet");
    return changed;
}

// 15000 bytes in 1000 ms are 120000 bits per second; divided by 8192 (8 bits times 1024 bytes)
// that gives "14,648". The cap of 150000 comes out as "18,311".
std::string CTarifUpdateTask::SpeedText(double bytes, double milliseconds)
{
    double bitsPerSecond =
        milliseconds > 0.0 ? bytes * 8.0 / milliseconds * 1000.0 : kMaxBitsPerSecond;
    // Written as a negation because every comparison with NaN is false; a plain "greater than"
    // would let it through to the text.
    if (!(bitsPerSecond <= kMaxBitsPerSecond)) // also catches what is no number
        bitsPerSecond = kMaxBitsPerSecond;
    std::string text = platform::FormatC("%.3f", bitsPerSecond / 8192.0);
    for (char& c : text)
        if (c == '.')
            c = ',';
    return text;
}
