/*
 * Keeps the chosen tariff provider in step with the tariff model and the session, and runs the
 * start-up check. SetProvider remembers the provider together with its id; when the session
 * reports that its records change, the observer looks the provider up again by that id. Initialize
 * goes through its steps in a fixed order and stops at the first that fails, mostly by way of
 * Fatal, which shows a box and asks the main window to close. The helpers for boxes, timers and
 * messages do nothing when the dialog, helper or loop they need is missing.
 */
#include "connection/ActiveProvider.h"

#include "connection/ClockThread.h"
#include "connection/ControllerDialogs.h"
#include "connection/ControllerMessages.h"
#include "connection/CostLogSink.h"
#include "connection/DialerProtectionCheck.h"
#include "connection/OnlineTasks.h"
#include "connection/SessionReport.h"
#include "platform/base/Clock.h"
#include "platform/base/Numbers.h"
#include "platform/base/StringTable.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/MessageLoop.h"
#include "settings/ProtectedRecords.h"
#include "settings/Settings.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProvider.h"

#include <string>

namespace
{
constexpr unsigned kTextRasMissing = 5102;
constexpr unsigned kTextBrokenInstallation = 5105;
constexpr unsigned kTextEntryNotCreated = 5107;
} // namespace

CActiveProvider::CActiveProvider(CSettings* settings, CTarifProvider* defaultProvider,
                                 CControllerMessages* messageHelper, CSessionReport* report,
                                 platform::Window* mainDialog)
    : m_assignments(settings), m_pMainDlg(mainDialog), m_pMessageHelper(messageHelper),
      m_pSettings(settings), m_session(report), m_pReport(report), m_strEntryName(kProductEntryName)
{
    SetProvider(defaultProvider);
    // From here on the session holds a callback to this object, so the object must stay at its
    // address until the destructor takes the callback back.
    m_session.SetProviderObserver([this] { FollowSessionProvider(); });
    if (report)
        report->SetConnection(this);
}

// The thread is stopped first, while all members are still alive. The model's store is reset only
// if it is still the one of this object, so a store set by someone else stays.
CActiveProvider::~CActiveProvider()
{
    StopTimeServerThread();
    m_session.SetProviderObserver(nullptr);
    // the model outlives no store it was given
    if (m_pTarifModel && m_pTarifModel->GetAssignmentStore() == &m_assignments)
        m_pTarifModel->SetAssignmentStore(nullptr);
}

// An empty name is replaced by the text "null", so m_strBtxEntry is not empty after this call.
void CActiveProvider::SetBtxEntry(bool btx, const std::string& entryName)
{
    m_bBtx = btx;
    m_strBtxEntry = entryName.empty() ? "null" : entryName;
}

// The provider may have been set before there was a model, so SetProvider runs again with the same
// one to work out m_bProviderInModel anew. That call reads the provider's id, so the record must
// still exist here.
void CActiveProvider::SetTarifModel(CTarifModel* model)
{
    m_pTarifModel = model;
    if (model)
        model->SetAssignmentStore(&m_assignments);
    m_assignments.Reload();
    SetProvider(m_pProvider);
}

// The id is copied because it has to outlive the record. The flag is true only when the model's
// lookup returns this very pointer: a record with the same id that lives outside the model is not
// followed, and its pointer stays as it is when the model's records are replaced.
void CActiveProvider::SetProvider(CTarifProvider* provider)
{
    m_pProvider = provider;
    m_strProviderId = provider ? provider->GetId() : std::string();
    m_bProviderInModel =
        provider && m_pTarifModel && m_pTarifModel->FindProvider(m_strProviderId) == provider;
}

void CActiveProvider::FollowSessionProvider()
{
    // Called while the tariff engine re-points the session: before the old
    // records go and after the new ones came. The records of the model are
    // found again by id; the lookup never touches a deleted record.
    if (m_bProviderInModel && m_pTarifModel)
        m_pProvider = m_pTarifModel->FindProvider(m_strProviderId);
}

// Not a mere query: while the line is up and metered, each call stamps the current tick. After the
// line drops, the stamp keeps the time it was last seen.
bool CActiveProvider::IsConnected()
{
    const bool up = m_session.IsConnected() != 0;
    if (up && m_session.IsMetering())
        m_nLineSeenTickMs = platform::TickMs();
    return up;
}

// ---- message boxes and the main dialog ----

void CActiveProvider::ShowBox(unsigned stringId, platform::PromptIcon icon)
{
    if (m_pMessageHelper)
        m_pMessageHelper->ShowMessage(platform::ProgramString(stringId),
                                      platform::PromptButtons::Ok, icon);
}

// The result is false in every case, so Initialize can return the call directly. The box comes
// before the close request.
bool CActiveProvider::Fatal(unsigned stringId)
{
    ShowBox(stringId, platform::PromptIcon::Stop);
    if (m_pMessageHelper)
        m_pMessageHelper->SendToParent(platform::kMsgClose, 0, 0);
    return false;
}

void CActiveProvider::SetMainTimer(uint32_t id, uint32_t ms)
{
    if (platform::MessageLoop* loop = platform::GetLoop(); loop && m_pMainDlg)
        loop->SetTimer(m_pMainDlg, id, ms);
}

void CActiveProvider::KillMainTimer(uint32_t id)
{
    if (platform::MessageLoop* loop = platform::GetLoop(); loop && m_pMainDlg)
        loop->KillTimer(m_pMainDlg, id);
}

void CActiveProvider::RefreshRanking(int64_t evenDisabled)
{
    if (m_pMessageHelper)
        m_pMessageHelper->SendToParent(MYWM_REFRESH_RANKING, 0, evenDisabled);
}

// Only the loop's own thread may pump; on another thread the call returns at once.
void CActiveProvider::PumpMessages()
{
    if (platform::MessageLoop* loop = platform::GetLoop(); loop && loop->IsLoopThread())
        loop->PumpPending();
}

// On another thread, or while there is no loop, this is a plain sleep.
void CActiveProvider::Wait(uint32_t ms)
{
    platform::MessageLoop* loop = platform::GetLoop();
    if (loop && loop->IsLoopThread())
        loop->Wait(ms);
    else
        platform::SleepMs(ms);
}

// Ten rounds of 10 ms make the 100 ms; the time that message handlers take comes on top.
void CActiveProvider::PumpMessagesFor100ms()
{
    for (int round = 0; round < 10; ++round)
    {
        PumpMessages();
        Wait(10);
    }
}

// Missing dialogs count as a wizard that was not completed, which makes Initialize close the
// program if the setup is needed.
bool CActiveProvider::RunSetupWizard()
{
    return m_pDialogs && m_pDialogs->RunSetupWizard(*this);
}

bool CActiveProvider::RunUpdateWizard()
{
    return m_pDialogs && m_pDialogs->RunUpdateWizard();
}

// ---- the start-up check ----

bool CActiveProvider::Initialize()
{
    // The sockets need no start on this system; the reachability probe and
    // the online tasks open theirs as they go.
    if (m_session.InitRAS() != 0)
        return Fatal(kTextRasMissing);
    // first: such a line costs for every minute it stands
    EndLeftoverLines();
    if (m_pTasks)
        m_pTasks->FetchServerInfo(false);
    // Everything below dereferences m_pSettings, so this check has to stand before the stored list
    // is read.
    if (!m_pSettings)
        return Fatal(kTextBrokenInstallation);

    // A stored list that is damaged, or gone once the setup has finished, is
    // no first start: nothing becomes allowed by it (the log says why; the
    // main window tells the user and then stores it again, empty).
    std::string allowed;
    const CSettings::StoredList stored = m_pSettings->ReadStoredList(
        CSettings::kValidRasEntries, m_pSettings->HasFinishedSetup(), allowed);
    if (stored == CSettings::StoredList::Read)
        m_pSettings->ParseValidRasEntries(allowed);
    else if (stored == CSettings::StoredList::Damaged)
        m_pSettings->ClearValidRasEntries();
    else
    {
        // First start of the protection: the entries of the assignments are allowed.
        std::string text;
        for (const CAssignmentEntry& a : m_assignments.GetEntries())
        {
            // Made anew for each assignment, so no digits of the entry before remain. An entry
            // whose number cannot be read gets no record and thus is not allowed.
            CEntryNumber number;
            if (CDialerProtectionCheck::ReadEntryNumber(m_session, a.m_strEntryName, number) &&
                number.readable)
                text += CProtectedRecords::MakeRecord({a.m_strEntryName, number.Joined(), "1"});
        }
        m_pSettings->StoreProtectedItem(CSettings::kValidRasEntries, text);
    }

    // The two wizards exclude each other within one start. An unfinished setup closes the program
    // without a box, while the result of the update wizard is ignored and the start goes on.
    if (m_pSettings->GetDefaultDFUDeviceName() == "DEFAULT")
    {
        if (!RunSetupWizard())
        {
            if (m_pMessageHelper)
                m_pMessageHelper->SendToParent(platform::kMsgClose, 0, 0);
            return false;
        }
    }
    else if (m_pSettings->GetProviderCheck() == -1)
        RunUpdateWizard();

    const std::string folder = m_pSettings->GetPATH();
    if (folder.empty())
        return Fatal(kTextBrokenInstallation);

    std::string entry = kProductEntryName;
    // An existing entry is left as it is. The device is read only now, after the setup wizard has
    // had its chance to replace "DEFAULT".
    if (!m_rasEntry.DoesEntryExist(&m_session, entry.data()))
    {
        const CTarifProvider* fallback = m_pSettings->GetDefaultProvider();
        // The local strings keep the buffers behind the data() pointers alive and writable
        // throughout AddEntry.
        std::string number = fallback->GetPhoneNumber();
        std::string type = m_pSettings->GetDefaultDFUDeviceTyp();
        std::string device = m_pSettings->GetDefaultDFUDeviceName();
        std::string dllFolder = folder;
        std::string user = fallback->GetUserName();
        std::string password = fallback->GetPassword();
        if (m_rasEntry.AddEntry(entry.data(), &m_session, number.data(), type.data(), device.data(),
                                dllFolder.data(), user.data(), password.data(), true) != 0)
        {
            // Starts empty, so the message is complete even if no text is filled in: code 42 would
            // then give "Fehler 42 :  ". Fatal adds a second box and the close request.
            char error[400] = "";
            const uint32_t code = m_session.GetLastRASError();
            m_session.GetRASErrorString(code, error);
            if (m_pMessageHelper)
                m_pMessageHelper->ShowMessage(
                    platform::FormatC("Fehler %d :  ", static_cast<int>(code)) + error,
                    platform::PromptButtons::Ok, platform::PromptIcon::Warning);
            return Fatal(kTextEntryNotCreated);
        }
    }
    return true;
}
