/*
 * Fills the Standard page from the settings, keeps the user's choices in public members and runs a
 * tariff update on demand. List selections go into the members as they change, whereas the dial
 * string and the two switches are fetched by TakeControls when the page is left or applied. The
 * sheet's ApplyChanges reads the members afterwards, so a new control needs a member, a place in
 * OnInitPage and one in ApplyChanges. The tariff update is the exception: it writes the new tariff
 * date to the settings itself, whatever becomes of the sheet.
 */
#include "ui/core/Ppg_Optionen.h"

#include "connection/ActiveProvider.h"
#include "online/OnlineJobs.h"
#include "online/TarifUpdateTask.h"
#include "platform/base/StringTable.h"
#include "platform/base/Text.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Prompter.h"
#include "settings/Settings.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProvider.h"
#include "ui/core/OptionsDialogs.h"
#include "ui/core/OptionsOwner.h"
#include "ui/core/Psh_Sheet.h"

#include <algorithm>
#include <cstdlib>

using platform::ControlAction;

namespace
{
constexpr unsigned kTextProgramTitle = 138;
constexpr unsigned kTextOnceADay = 126;
constexpr unsigned kTextOnlyByHand = 5504;
constexpr const char* kConnectForUpdate =
    "Sie sind aktuell nicht mit dem Internet verbunden!\nSoll der Dalvano sie f\xFCr den "
    "Zeitraum der\nTarifaktualisierung automatisch verbinden ?";
constexpr const char* kTooLong = "Geben Sie bitte nicht mehr als 10 Zeichen ein.";

// These controls look up their tips under their own ids; a control without such a text simply gets
// no tip.
constexpr int kControls[] = {CPpg_Optionen::kDevice,      CPpg_Optionen::kDialString,
                             CPpg_Optionen::kProvider,    CPpg_Optionen::kAutostart,
                             CPpg_Optionen::kAutoConnect, CPpg_Optionen::kDialerProtection,
                             CPpg_Optionen::kUpdate,      CPpg_Optionen::kUpdateNow,
                             CPpg_Optionen::kTarifDate,   CPpg_Optionen::kProgramDate};
} // namespace

// Turns the date part round and keeps the rest. In "2005-12-14 10:00" the dashes are at 4 and 7
// and the blank at 10, giving year "2005", month "12", day "14" and the rest " 10:00" with its
// blank. A text with fewer than two dashes comes back unchanged, and without a blank all after the
// second dash is the day.
std::string CPpg_Optionen::DayMonthYear(const std::string& yearMonthDay)
{
    if (yearMonthDay.empty())
        return yearMonthDay;
    const size_t firstDash = yearMonthDay.find('-');
    const size_t secondDash =
        firstDash == std::string::npos ? std::string::npos : yearMonthDay.find('-', firstDash + 1);
    if (secondDash == std::string::npos)
        return yearMonthDay;
    const size_t blank = yearMonthDay.find(' ', secondDash + 1);
    const std::string year = yearMonthDay.substr(0, firstDash);
    const std::string month = yearMonthDay.substr(firstDash + 1, secondDash - firstDash - 1);
    const std::string day = blank == std::string::npos
                                ? yearMonthDay.substr(secondDash + 1)
                                : yearMonthDay.substr(secondDash + 1, blank - secondDash - 1);
    const std::string rest =
        blank == std::string::npos ? std::string() : yearMonthDay.substr(blank);
    return day + "." + month + "." + year + rest;
}

void CPpg_Optionen::OnInitPage()
{
    m_bInitialised = true;
    CSettings* settings = m_sheet.GetSettings();
    CActiveProvider* controller = m_sheet.GetActiveProvider();
    if (!m_pView || !settings)
        return;
    for (int id : kControls)
    {
        const std::string tip = platform::ProgramString(static_cast<unsigned>(id));
        if (!tip.empty())
            m_pView->SetToolTip(id, tip);
    }
    m_strDialString = settings->GetDefaultDialString();
    m_bAutoConnect = settings->GetAutomatic() == "1";
    // atoi gives 0 for an empty or non-numeric setting, which means the once-a-day row. The number
    // is the row index in kUpdate, so the two rows added below must keep their order.
    m_nUpdate = std::atoi(settings->GetUpdateFrequence().c_str());
    m_bAutostart = settings->HasAutostartLink();
    m_pView->SetItemText(kDialString, m_strDialString);
    m_pView->SetCheck(kAutoConnect, m_bAutoConnect != 0);
    m_pView->SetCheck(kAutostart, m_bAutostart != 0);

    m_pView->DeleteAllRows(kDevice);
    if (controller)
    {
        const std::vector<std::string>& devices = controller->GetDeviceList();
        for (size_t i = 0; i < devices.size(); ++i)
        {
            const int row = m_pView->AddRow(kDevice, {devices[i]});
            // The row data holds the index into the controller's device list, which
            // OnSelChangeDevice needs to ask for the device.
            m_pView->SetRowData(kDevice, row, static_cast<int64_t>(i));
        }
    }
    m_strDeviceName = settings->GetDefaultDFUDeviceName();
    m_strDeviceType = settings->GetDefaultDFUDeviceTyp();
    // Both start equal, and only m_nDevice follows the user. ApplyChanges compares the two to see
    // whether another device was chosen; -1 means that no row matched.
    m_nInitialDevice = m_nDevice = -1;
    const std::string wanted = platform::ToLowerAscii(m_strDeviceName);
    // Selects the first row whose text begins with the stored name, ignoring ASCII case. A stored
    // "AVM" thus finds "avm isdn", and an empty name matches the first row if there is one.
    for (int row = 0; row < m_pView->GetRowCount(kDevice); ++row)
        if (platform::ToLowerAscii(m_pView->GetRowText(kDevice, row)).rfind(wanted, 0) == 0)
        {
            m_nInitialDevice = m_nDevice = row;
            break;
        }
    m_pView->SelectRow(kDevice, m_nDevice);

    m_pView->DeleteAllRows(kProvider);
    m_pView->AddRow(kProvider, {kCheapest});
    m_strDefaultConnection = settings->GetDefaultConnection();
    // Row 0 is the cheapest-provider entry and has no key. It stays selected when the stored id is
    // not among the usable providers, while the member keeps that id until the user selects
    // something.
    int select = 0;
    if (CTarifModel* model = m_sheet.GetTarifModel())
        for (CTarifProvider* provider : model->GetUsableList())
        {
            const int row = m_pView->AddRow(kProvider, {provider->GetName()});
            m_pView->SetRowKey(kProvider, row, provider->GetId());
            if (provider->GetId() == m_strDefaultConnection)
                select = row;
        }
    m_pView->SelectRow(kProvider, select);

    m_pView->DeleteAllRows(kUpdate);
    m_pView->AddRow(kUpdate, {platform::ProgramString(kTextOnceADay)});
    m_pView->AddRow(kUpdate, {platform::ProgramString(kTextOnlyByHand)});
    m_pView->SelectRow(kUpdate, m_nUpdate);
    ShowLastUpdates();
    // The immediate update is offered only with row 1, updating by hand.
    m_pView->EnableItem(kUpdateNow, m_nUpdate == 1);
}

void CPpg_Optionen::ShowLastUpdates()
{
    CSettings* settings = m_sheet.GetSettings();
    if (!m_pView || !settings)
        return;
    m_pView->SetItemText(kTarifDate, DayMonthYear(settings->GetCurrentTarif()));
    m_pView->SetItemText(kProgramDate, DayMonthYear(settings->GetCurrentDialer()));
}

// The length is tested before any member is written, so a refusal leaves all three members as they
// were. Without a view there is nothing to fetch and the call succeeds.
bool CPpg_Optionen::TakeControls()
{
    if (!m_pView)
        return true;
    const std::string dialString = m_pView->GetItemText(kDialString);
    // Counts bytes: 10 are accepted, 11 are refused and the focus goes back to the field.
    if (dialString.size() > kMaxDialString)
    {
        platform::AskUser(kTooLong, platform::ProgramString(kTextProgramTitle),
                          platform::PromptButtons::Ok, platform::PromptIcon::Warning);
        m_pView->SetFocus(kDialString);
        return false;
    }
    m_strDialString = dialString;
    m_bAutoConnect = m_pView->IsChecked(kAutoConnect);
    m_bAutostart = m_pView->IsChecked(kAutostart);
    return true;
}

bool CPpg_Optionen::OnKillActive()
{
    return TakeControls();
}

bool CPpg_Optionen::OnApply()
{
    return TakeControls();
}

// Lists report SelectionChange and buttons report Click. The switches and the dial string are not
// handled here, as TakeControls reads them later.
bool CPpg_Optionen::OnControl(const platform::ControlEvent& event)
{
    if (event.action == ControlAction::SelectionChange)
    {
        switch (event.id)
        {
        case kDevice:
            OnSelChangeDevice();
            return true;
        case kProvider:
            OnSelChangeProvider();
            return true;
        case kUpdate:
            OnSelChangeUpdate();
            return true;
        default:
            return false;
        }
    }
    if (event.action != ControlAction::Click)
        return false;
    switch (event.id)
    {
    case kDialerProtection:
        OnDialerProtection();
        return true;
    case kUpdateNow:
        OnUpdateTarif();
        return true;
    default:
        return false;
    }
}

void CPpg_Optionen::OnSelChangeDevice()
{
    const int row = m_pView->GetSelectedRow(kDevice);
    if (row < 0)
        return;
    // Name and type are fetched together, so that the two members always describe the same device.
    if (CActiveProvider* controller = m_sheet.GetActiveProvider())
        controller->GetDevice(m_strDeviceName, m_strDeviceType,
                              static_cast<int>(m_pView->GetRowData(kDevice, row)));
    m_nDevice = row;
}

void CPpg_Optionen::OnSelChangeProvider()
{
    const int row = m_pView->GetSelectedRow(kProvider);
    // Row 0 and no selection (-1) both stand for the cheapest provider, which is kept as the
    // kCheapest text itself; other rows give the provider's id.
    m_strDefaultConnection = row > 0 ? m_pView->GetRowKey(kProvider, row) : kCheapest;
}

void CPpg_Optionen::OnSelChangeUpdate()
{
    // No selection is reported as -1 and becomes 0, so the stored number stays a valid row.
    m_nUpdate = std::max(0, m_pView->GetSelectedRow(kUpdate));
    m_pView->EnableItem(kUpdateNow, m_nUpdate == 1);
}

void CPpg_Optionen::OnDialerProtection()
{
    if (COptionsDialogs* dialogs = m_sheet.GetDialogs(); dialogs && m_sheet.GetSettings())
        dialogs->RunDialerProtection(m_sheet.GetActiveProvider(), *m_sheet.GetSettings());
}

// Updates the tariffs at once, connecting first if the user agrees. If he declines, the download
// is skipped and only the dates are shown again. A connection made here is also ended here, but
// one that was already up is left alone.
void CPpg_Optionen::OnUpdateTarif()
{
    CActiveProvider* controller = m_sheet.GetActiveProvider();
    CSettings* settings = m_sheet.GetSettings();
    COnlineJobs* jobs = m_sheet.GetOnlineJobs();
    COptionsOwner* owner = m_sheet.GetOwner();
    // the program's sheet always has them, the download window included
    if (!controller || !settings || !owner || !jobs || !jobs->GetParent())
        return;
    CTarifUpdateTask task(jobs);
    bool connectedHere = false;
    if (!controller->IsConnected() &&
        platform::AskUser(kConnectForUpdate, platform::ProgramString(kTextProgramTitle),
                          platform::PromptButtons::YesNo,
                          platform::PromptIcon::Question) == platform::PromptAnswer::Yes)
    {
        // The job mark and the provider must be in place before Connect. The first usable provider
        // is taken; with none, the controller keeps the one it has.
        controller->SetJobConnection(true);
        if (CTarifModel* model = m_sheet.GetTarifModel(); model && !model->GetUsableList().empty())
            controller->SetProvider(model->GetUsableList().front());
        owner->Connect();
        connectedHere = true;
    }
    // The connection is asked for again, as Connect returns no result and the user may have
    // declined.
    if (controller->IsConnected() && task.RunDownloadDialog(jobs->GetParent()))
    {
        // After a successful download the assignments are read anew and the tariff date is taken
        // over before the main dialog is told to refresh its ranking.
        controller->GetAssignmentStore().Reload();
        settings->SetCurrentTarif(settings->GetTarifDate());
        if (COptionsDialogs* dialogs = m_sheet.GetDialogs())
            dialogs->ShowRichInfo(settings->GetTarifUpdateTip(), 0);
        if (platform::MessageLoop* loop = platform::GetLoop(); loop && controller->GetMainDialog())
            loop->Send(controller->GetMainDialog(), MYWM_REFRESH_RANKING, 0, 1);
    }
    // Runs even if Connect brought no connection or the download failed, so the job mark never
    // outlasts this call.
    if (connectedHere)
    {
        owner->Disconnect();
        controller->SetJobConnection(false);
    }
    ShowLastUpdates();
}
