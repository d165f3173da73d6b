/*
 * Assigns existing phonebook entries to providers and releases them again. CollectEntries reads
 * the entries into m_arrEntries, FillUnassignedList lists them all, and FillAssignedList lists the
 * store's records and strikes their entries from the first list. That order matters wherever both
 * lists are rebuilt. OnAssign stores an assignment first and takes it back if the registration is
 * not completed. The controller supplies the phonebook session, tariff model, settings and
 * assignment store.
 */
#include "ui/core/DlgRasTakeover.h"

#include "connection/ActiveProvider.h"
#include "connection/ControllerDialogs.h"
#include "connection/DialerProtectionCheck.h"
#include "platform/base/Clock.h"
#include "platform/base/Text.h"
#include "rasdial/RasEntry.h"
#include "settings/Settings.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProvider.h"
#include "ui/core/AllowedRasEntries.h"
#include "ui/core/DlgRasAssign.h"

using platform::ControlAction;

namespace
{
constexpr unsigned kHelpText = 5134;
constexpr unsigned kHelpAssignedText = 5135;
constexpr const char* kOtherProductEntry = "Dalvano";

// Reads the phonebook at each call, so a caller gets the number as it stands now and not the one
// kept in m_arrEntries.
std::string EntryNumber(CActiveProvider& controller, const std::string& entry)
{
    CEntryNumber number;
    CDialerProtectionCheck::ReadEntryNumber(controller.GetSession(), entry, number);
    return number.Joined();
}
} // namespace

// Shared by all instances and null until set. The members test it before use, except
// CompleteRegistration, which relies on OnAssign having done so.
CActiveProvider* CDlgRasTakeover::s_pController = nullptr;

void CDlgRasTakeover::OnInitDialog(platform::DialogView* view)
{
    m_pView = view;
    if (s_pController && s_pController->GetTarifModel())
    {
        int flags = 0;
        s_pController->GetTarifModel()->RankProviders(flags, s_pController->GetProvider());
    }
    if (m_pView)
    {
        CDialogHelp::SetToolTips(
            *m_pView, {kUnassigned, kAssign, kAssigned, kRelease, platform::kIdOk, kHelp});
        // aligned as the assigned list's beside it, so an entry reads alike
        // in both
        m_pView->InsertColumn(kUnassigned, 0, "Eintragsname", 150);
        m_pView->InsertColumn(kUnassigned, 1, "Telefon-Nr.", 100);
        m_pView->InsertColumn(kUnassigned, 2, "Benutzername", 100);
    }
    CollectEntries();
    FillUnassignedList();
    if (m_pView)
    {
        m_pView->InsertColumn(kAssigned, kColumnEntry, "Eintragsname", 130);
        m_pView->InsertColumn(kAssigned, kColumnProvider, "Zugeordneter Anbieter", 120);
        m_pView->InsertColumn(kAssigned, kColumnNumber, "Telefon-Nr.", 100);
        // Zero width keeps the provider id out of sight, yet OnAssign and OnRelease read it back
        // from this column.
        m_pView->InsertColumn(kAssigned, kColumnId, "InternalID", 0);
    }
    FillAssignedList();
}

bool CDlgRasTakeover::OnControl(const platform::ControlEvent& event)
{
    if (event.action == ControlAction::DoubleClick)
    {
        if (event.id == kUnassigned)
            OnAssign();
        else if (event.id == kAssigned)
            OnRelease();
        else
            return false;
        return true;
    }
    if (event.action != ControlAction::Click)
        return false;
    switch (event.id)
    {
    case kAssign:
        OnAssign();
        return true;
    case kRelease:
        OnRelease();
        return true;
    case kHelp:
        OnHelp();
        return true;
    case platform::kIdOk:
        OnOK();
        return true;
    default:
        return false;
    }
}

// Takes every named entry except the two product entries, then, with m_bAutoAssign set, assigns
// those whose number points to a single provider. It runs before the lists are filled, so the new
// assignments show at once.
void CDlgRasTakeover::CollectEntries()
{
    if (m_pView)
        m_pView->SetWaitCursor(true);
    m_arrEntries.clear();
    CActiveProvider* controller = s_pController;
    if (controller)
    {
        COnlineSession& ras = controller->GetSession();
        // A failed enumeration counts as no entries, and the loop also refuses a count of
        // 0xFFFFFFFF.
        const uint32_t count = ras.EnumEntries() == 0 ? ras.GetEntryCount() : 0;
        for (uint32_t i = 0; count != 0xFFFFFFFFu && i < count; ++i)
        {
            char name[DVRAS_MAX_ENTRY_NAME + 1] = "";
            if (ras.GetEntryName(name, i) != 0 || name[0] == '\0')
                continue;
            const std::string entry = name;
            if (entry == kProductEntryName || entry == kOtherProductEntry)
                continue;
            // Starts empty, so an entry for which no user name is written is still listed, with a
            // blank name.
            char user[DVRAS_MAX_USER_NAME + 1] = "";
            ras.GetEntryUserName(name, user, DVRAS_MAX_USER_NAME);
            m_arrEntries.push_back({entry, EntryNumber(*controller, entry), user});
        }
    }
    if (controller && m_bAutoAssign)
    {
        CAssignmentStore& store = controller->GetAssignmentStore();
        for (const CTakeoverEntry& entry : m_arrEntries)
        {
            CTarifProvider* provider = FindProviderForNumber(entry.m_strNumber);
            std::string assigned;
            double date = 0.0;
            // An existing assignment is never replaced here. If two entries carry the same number,
            // the first one collected gets the provider and the second finds it taken.
            if (provider && !store.Lookup(provider->GetId(), assigned, date))
                store.Add(provider->GetId(), entry.m_strName, platform::Now());
        }
    }
    if (m_pView)
        m_pView->SetWaitCursor(false);
}

// Returns a provider only when the match is unique. Those with free minutes are passed over and do
// not make a match ambiguous: with A and B on one number and B having free minutes, A is returned;
// a further C without them gives null.
CTarifProvider* CDlgRasTakeover::FindProviderForNumber(const std::string& number)
{
    CTarifModel* model = s_pController ? s_pController->GetTarifModel() : nullptr;
    if (!model)
        return nullptr;
    const std::string wanted = platform::Trim(number);
    CTarifProvider* match = nullptr;
    for (CTarifProvider* provider : model->GetProviderList())
    {
        if (platform::Trim(provider->GetPhoneNumber()) != wanted || provider->HasFreeMinutes())
            continue;
        if (match)
            return nullptr; // not one provider: the user chooses
        match = provider;
    }
    return match;
}

void CDlgRasTakeover::FillUnassignedList()
{
    if (!m_pView)
        return;
    m_pView->SetWaitCursor(true);
    m_pView->DeleteAllRows(kUnassigned);
    for (size_t i = 0; i < m_arrEntries.size(); ++i)
    {
        const CTakeoverEntry& entry = m_arrEntries[i];
        const int row =
            m_pView->AddRow(kUnassigned, {entry.m_strName, entry.m_strNumber, entry.m_strUserName});
        // the record, so that a long name or number is taken whole
        m_pView->SetRowData(kUnassigned, row, static_cast<int64_t>(i));
    }
    m_pView->SetWaitCursor(false);
}

// Rebuilds the assigned list from the store, then removes each assigned entry from the unassigned
// list by name. It never puts a row back there; for that FillUnassignedList must run first. A
// record whose provider is unknown keeps its row, with blank provider and number.
void CDlgRasTakeover::FillAssignedList()
{
    if (!m_pView || !s_pController)
        return;
    m_pView->DeleteAllRows(kAssigned);
    CTarifModel* model = s_pController->GetTarifModel();
    for (const CAssignmentEntry& record : s_pController->GetAssignmentStore().GetEntries())
    {
        const CTarifProvider* provider =
            model ? model->FindProvider(record.m_strProviderId) : nullptr;
        m_pView->AddRow(kAssigned,
                        {record.m_strEntryName, provider ? provider->GetName() : "",
                         provider ? provider->GetPhoneNumber() : "", record.m_strProviderId});
        // Runs from the bottom because deleting shifts the rows below up. The row data stays
        // valid, as it indexes m_arrEntries and not the list: after row 1 of three goes, the last
        // row still holds 2.
        for (int row = m_pView->GetRowCount(kUnassigned) - 1; row >= 0; --row)
        {
            const auto index = static_cast<size_t>(m_pView->GetRowData(kUnassigned, row));
            if (index < m_arrEntries.size() &&
                m_arrEntries[index].m_strName == record.m_strEntryName)
                m_pView->DeleteRow(kUnassigned, row);
        }
    }
}

// Lets the user choose a provider for the selected entry and stores the pair. Cancelling, or
// choosing the line without a tariff, changes nothing.
void CDlgRasTakeover::OnAssign()
{
    CActiveProvider* controller = s_pController;
    if (!m_pView || !controller || !m_pWindows)
        return;
    const int row = m_pView->GetSelectedRow(kUnassigned);
    if (row < 0)
        return;
    const auto index = static_cast<size_t>(m_pView->GetRowData(kUnassigned, row));
    if (index >= m_arrEntries.size())
        return;
    const CTakeoverEntry entry = m_arrEntries[index];

    CDlgRasAssign assign(controller->GetTarifModel(), controller->GetSettings());
    assign.SetEntryNumber(entry.m_strNumber);
    std::vector<std::string> assignedIds;
    // The ids come from the list shown, and OnOK in the assignment dialog refuses a provider found
    // among them.
    for (int r = 0; r < m_pView->GetRowCount(kAssigned); ++r)
        assignedIds.push_back(m_pView->GetRowText(kAssigned, r, kColumnId));
    assign.SetAssignedIds(std::move(assignedIds));
    if (m_pWindows->RunRasAssign(assign) != platform::kIdOk || !assign.GetProvider())
        return;
    CTarifProvider& provider = *assign.GetProvider();
    const std::string id = provider.GetId();

    CAssignmentStore& store = controller->GetAssignmentStore();
    // If the store does not take the record, the provider stays untouched and the list is merely
    // refreshed.
    if (!store.Add(id, entry.m_strName, platform::Now()))
    {
        FillAssignedList();
        return;
    }
    const std::string number = EntryNumber(*controller, entry.m_strName);
    CAllowedRasEntries::MakeKnown(entry.m_strName, number);
    provider.SetRegistered(true);
    // Set before CompleteRegistration, since EditProviderLogin is given no provider and works
    // through the controller.
    controller->SetProvider(&provider);

    if (CompleteRegistration(provider))
    {
        if (CSettings* settings = controller->GetSettings())
            CAllowedRasEntries::Add(*settings, entry.m_strName, number);
    }
    else
    {
        // undone: no registration, no allowed entry, and the counters the
        // provider had before stay
        provider.SetRegistered(false);
        // Must come before the refill below, or the entry would be struck from the unassigned list
        // although its assignment was undone.
        store.Remove(id, false);
    }
    FillAssignedList();
}

// Asks for what the provider needs: the login if registration is required, then the free minutes.
// False makes OnAssign undo the assignment. Any login result but DIAL_CANCELLED goes on, and a
// provider with free minutes fails when the controller has no dialogs.
bool CDlgRasTakeover::CompleteRegistration(CTarifProvider& provider)
{
    CActiveProvider& controller = *s_pController;
    if (provider.IsRegistrationRequired())
    {
        std::string password;
        if (controller.EditProviderLogin(password, false, true) == DIAL_CANCELLED)
            return false;
    }
    if (provider.HasFreeMinutes())
    {
        CControllerDialogs* dialogs = controller.GetDialogs();
        if (!dialogs || !dialogs->RunFreeMinutes(provider))
            return false;
    }
    return true;
}

void CDlgRasTakeover::OnRelease()
{
    if (!m_pView || !s_pController)
        return;
    const int row = m_pView->GetSelectedRow(kAssigned);
    if (row < 0)
        return;
    // Copied before the lists are rebuilt, as the row is gone afterwards.
    const std::string id = m_pView->GetRowText(kAssigned, row, kColumnId);
    s_pController->GetAssignmentStore().Remove(id);
    CTarifModel* model = s_pController->GetTarifModel();
    if (CTarifProvider* provider = model ? model->FindProvider(id) : nullptr)
        provider->SetRegistered(false);
    // Lists every collected entry again so the released one can return; the next call strikes
    // those still assigned. An entry that another record also names stays hidden.
    FillUnassignedList();
    FillAssignedList();
}

void CDlgRasTakeover::OnOK()
{
    // The dialog closes even without a controller; with one, its store is reloaded first.
    if (s_pController)
        s_pController->GetAssignmentStore().Reload();
    if (m_pView)
        m_pView->EndDialog(platform::kIdOk);
}

void CDlgRasTakeover::OnHelp()
{
    // Without a controller the help is still requested, with null settings.
    CDialogHelp::Show(s_pController ? s_pController->GetSettings() : nullptr, kHelpTopic,
                      {kHelpText, kHelpAssignedText}, m_pWindows);
}
