/*
 * Warns about a dial-up connection or a phonebook entry and carries out the user's choice. The
 * kind given at construction decides which buttons and message OnInitDialog shows, and OnControl
 * routes each click to its handler. Handlers that need the main window's objects first check
 * CDialerWatchHost::Main(), because the warning can outlive that window. They finish through
 * Close, which stops the timer and ends the dialog with the id of the chosen button.
 */
#include "ui/core/NetworkChangeDlg.h"

#include "connection/ActiveProvider.h"
#include "platform/base/StringTable.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Prompter.h"
#include "settings/ProtectedRecords.h"
#include "settings/Settings.h"
#include "ui/core/DialerWatchHost.h"

namespace
{
constexpr unsigned kTextSuspiciousConnection = 5646;
constexpr unsigned kTextNewEntry = 5647;
constexpr unsigned kTextHangUpFailed = 5657;
} // namespace

CNetworkChangeDlg::CNetworkChangeDlg(int kind, std::string entry, std::string number,
                                     DvRasConn connection, bool hungUp, CActiveProvider* controller,
                                     CSettings* settings)
    : m_nKind(kind), m_strEntry(std::move(entry)), m_strNumber(std::move(number)),
      m_hConnection(connection), m_bHungUp(hungUp ? 1 : 0), m_pController(controller),
      m_pSettings(settings)
{
}

CNetworkChangeDlg::~CNetworkChangeDlg() = default;

void CNetworkChangeDlg::ShowHangUpFailed(const std::string& entry, const std::string& number)
{
    // the names fill the text's "%s" in turn; the text is no format of its own
    std::string text = platform::ProgramString(kTextHangUpFailed);
    size_t at = 0;
    for (const std::string* value : {&entry, &number})
    {
        // The search goes on behind the inserted value, so a "%s" inside a name is not filled:
        // "%s: %s" with "A%sB" and "123" gives "A%sB: 123".
        at = text.find("%s", at);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, *value);
        at += value->size();
    }
    platform::AskUser(text, "Dialerwarnung", platform::PromptButtons::Ok,
                      platform::PromptIcon::Warning);
}

void CNetworkChangeDlg::OnInitDialog()
{
    if (!m_pView)
        return;
    m_pView->SetCaption(kCaption);
    m_pView->SetItemText(kEntryName, m_strEntry);
    m_pView->SetItemText(kNumber, m_strNumber);
    // A connection that was already hung up before the warning opened leaves nothing for this
    // button to do.
    if (m_bHungUp)
        m_pView->EnableItem(kHangUp, false);
    const bool connection = m_nKind == kKindConnection;
    m_pView->ShowItem(kDeleteEntry, !connection);
    m_pView->ShowItem(kHangUp, connection);
    m_pView->ShowItem(kAllowOnce, connection);
    m_pView->SetItemText(
        kMessage, platform::ProgramString(connection ? kTextSuspiciousConnection : kTextNewEntry));
    // Ignore is the default although kAllowAlways carries the OK id, so allowing for good takes a
    // deliberate choice.
    m_pView->SetDefaultButton(kIgnore);
    if (platform::MessageLoop* loop = platform::GetLoop())
        loop->SetTimer(this, kFrontTimer, kFrontMs);
}

bool CNetworkChangeDlg::OnControl(const platform::ControlEvent& event)
{
    if (event.action != platform::ControlAction::Click)
        return false;
    switch (event.id)
    {
    case kHangUp:
        OnHangUpConnection();
        return true;
    case kAllowOnce:
        OnAllowOnce();
        return true;
    case kAllowAlways:
        OnOK();
        return true;
    case kDeleteEntry:
        OnDeleteEntry();
        return true;
    case kIgnore:
        OnCancel();
        return true;
    default:
        return false;
    }
}

void CNetworkChangeDlg::OnTimer(uint32_t id)
{
    if (id != kFrontTimer)
        return;
    // Stopped on its first tick, so the window comes to the front once and does not keep taking it
    // from the user.
    if (platform::MessageLoop* loop = platform::GetLoop())
        loop->KillTimer(this, kFrontTimer);
    if (m_pView)
        m_pView->BringToFront();
}

void CNetworkChangeDlg::Close(int code)
{
    // The timer may still be pending when the user answers within 500 ms; it must not fire for a
    // dialog that has ended.
    if (platform::MessageLoop* loop = platform::GetLoop())
        loop->KillTimer(this, kFrontTimer);
    if (m_pView)
        m_pView->EndDialog(code);
}

void CNetworkChangeDlg::OnHangUpConnection()
{
    // the controller is the main window's: gone with it
    const bool hungUp = CDialerWatchHost::Main() && m_pController &&
                        m_pController->GetSession().HangUp(m_hConnection) == 0;
    // HangUp reports success with 0. On failure the warning stays open, so the user can try again
    // or choose something else.
    if (!hungUp)
    {
        ShowHangUpFailed(m_strEntry, m_strNumber);
        return;
    }
    Close(kHangUp);
}

void CNetworkChangeDlg::OnAllowOnce()
{
    // Without the main window nothing is recorded, but the warning still closes.
    if (CDialerWatchHost* host = CDialerWatchHost::Main())
        host->AllowOnce(m_strEntry, m_strNumber);
    Close(kAllowOnce);
}

void CNetworkChangeDlg::OnOK()
{
    // The settings belong to the main window too, so AddAllowedEntry is called only while the host
    // exists.
    if (CDialerWatchHost* host = CDialerWatchHost::Main())
    {
        AddAllowedEntry();
        // only what this warning showed becomes known, not whatever else is new
        if (m_nKind == kKindEntry)
            host->TakeCurrentRasEntries({{m_strEntry, m_strNumber}});
    }
    Close(kAllowAlways);
}

// Writes the whole list anew: one record per allowed entry already in the settings, then one for
// this entry. Each record holds name, number and "1", in that order.
void CNetworkChangeDlg::AddAllowedEntry()
{
    if (!m_pSettings)
        return;
    std::string records;
    for (const auto& item : m_pSettings->GetValidRasEntries())
        records += CProtectedRecords::MakeRecord({item->GetName(), item->GetNumber(), "1"});
    records += CProtectedRecords::MakeRecord({m_strEntry, m_strNumber, "1"});
    m_pSettings->StoreProtectedItem(CSettings::kValidRasEntries, records);
}

// Closes whether or not the entry could be deleted, unlike the hang-up, which keeps the warning
// open on failure.
void CNetworkChangeDlg::OnDeleteEntry()
{
    // A deleted entry is no longer in the phonebook, so there is nothing to
    // take as known; a failed deletion is reported again by the next run.
    if (CDialerWatchHost::Main() && m_pController)
        m_pController->GetSession().DeleteEntry(m_strEntry.c_str());
    Close(kDeleteEntry);
}

void CNetworkChangeDlg::OnCancel()
{
    // Nothing is recorded here, neither as allowed nor as known.
    Close(kIgnore);
}
