// The commands of the main window: connect, hang up and the buttons beside them.
#include "connection/ActiveProvider.h"
#include "online/DlgQuickTest.h"
#include "platform/base/ChildProcess.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Prompter.h"
#include "platform/shell/Browser.h"
#include "tariffs/TarifProvider.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/DalvanoApp.h"
#include "ui/core/HelpTopicOpener.h"
#include "ui/core/MainDialogView.h"

using namespace main_ids;

namespace
{
constexpr unsigned kTextProgramTitle = 138;
// One second, spent in OnDisconnect's loop wait between the hang-up and the reset of the buttons.
constexpr uint32_t kAfterHangUpMs = 1000;
constexpr uint32_t kToTrayMs = 100;
constexpr int kHelpTopic = 1000;
} // namespace

// The status line is emptied whether the labels are shown or hidden, so a caller that wants a text
// there must set it after this call.
void CDalvano2xDlg::ShowOnlineLabels(bool show)
{
    if (!m_pView)
        return;
    // The loop counts through the control ids, so those from kOnlineTaktLabel to kOnlinePrice must
    // stay consecutive numbers; a control numbered in between is switched along with them.
    for (int id = kOnlineTaktLabel; id <= kOnlinePrice; ++id)
        m_pView->ShowItem(id, show);
    m_pView->ShowItem(kEuroUnit, show);
    m_pView->SetItemText(kStatusLine, "");
}

// Can be called again while the line stands: the hang-up button is set each time, the rest only
// when the online labels are not up yet.
void CDalvano2xDlg::ShowConnectedControls()
{
    if (!m_pView || !m_pController)
        return;
    m_pView->SetItemText(kDisconnect, "&Trennen");
    m_pView->EnableItem(kDisconnect, true);
    // The visible cost field serves as the mark that the labels are already set up. Going on would
    // empty the info line and, through ShowOnlineLabels, the status line again.
    if (m_pView->IsItemShown(kOnlineCost))
        return;
    m_pView->SetItemText(kInfoLine, "");
    // The group names the session's provider, the one being billed, not the one selected in the
    // controller.
    if (CTarifProvider* billed = m_pController->GetSession().GetProvider())
        m_pView->SetItemText(kConnectionGroup, "Aktuelle Verbindung : " + billed->GetName());
    ShowOnlineLabels(true);
}

void CDalvano2xDlg::OnCommand(int id)
{
    switch (id)
    {
    case kConnect:
        OnConnect();
        break;
    case kDisconnect:
        OnDisconnect();
        break;
    case kDetails:
        OnDetails();
        break;
    case kChangeLogin:
        OnChangeLogin();
        break;
    case kOptions:
        // kOptions and kCosts open the same sheet and differ only in the start page, 1 or 3.
        OnOptions(1);
        break;
    case kCosts:
        OnOptions(3);
        break;
    case kProviderTest:
        OnProviderTest();
        break;
    case kQuickTest:
        OnQuickTest();
        break;
    case kHelp:
        OnHelp();
        break;
    case kCancel:
        OnCancel();
        break;
    case kCmdAbout:
        if (m_pView)
            m_pView->ShowAbout();
        break;
    default:
        break;
    }
}

// Tip, button label and OnProviderTest all branch on GetProviderCheck() > 0. They have to change
// together, or the button announces something other than what it does.
void CDalvano2xDlg::SetProviderTestTip()
{
    if (m_pView)
        m_pView->SetToolTip(kProviderTest, m_settings.GetProviderCheck() > 0
                                               ? "Klicken Sie hier um zur Rangliste zu gelangen"
                                               : "Klicken Sie hier um den Anbieter-Test zu "
                                                 "aktivieren");
}

// Does nothing while a line stands, because the info line and the group then belong to the
// connection. After a hang-up it must therefore run once IsConnected() has turned false.
void CDalvano2xDlg::UpdateProviderTestButton()
{
    if (!m_pView || IsConnected())
        return;
    if (m_settings.GetProviderCheck() > 0)
    {
        m_pView->SetItemText(kInfoLine, "Anbieter-Test aktiviert");
        m_pView->SetItemText(kProviderTest, "A&nzeigen");
    }
    else
    {
        m_pView->SetItemText(kInfoLine, "Achtung - Anbieter-Test nicht aktiviert");
        m_pView->SetItemText(kProviderTest, "A&ktivieren");
    }
    m_pView->EnableItem(kProviderTest, true);
    m_pView->ShowItem(kProviderTest, true);
    m_pView->SetItemText(kConnectionGroup, "");
    m_pView->EnableItem(kQuickTest, true);
}

// Gives an empty string when the listing fails or finds nothing. It uses the controller unchecked,
// so the caller must have one.
std::string CDalvano2xDlg::FirstConnectionEntry()
{
    COnlineSession& session = m_pController->GetSession();
    CONNECTION_DATA data{};
    // The order of the tests matters: the count is read only after a successful enumeration, and
    // entry 0 only when the count is neither zero nor 0xFFFFFFFF.
    if (session.EnumConnections() == 0 && session.GetConnectionCount() > 0 &&
        session.GetConnectionCount() != 0xFFFFFFFFu && session.GetConnectionData(&data, 0) == 0)
        return data.szEntryName;
    return std::string();
}

// Locks the controls, dials, and unlocks them by outcome. Connect() returning true does not mean
// that a line stands, so IsConnected() is asked as well: true with a line is success, true without
// one is a cancel, and false is an error.
void CDalvano2xDlg::OnConnect()
{
    if (!m_pController || !m_pView || m_pController->IsBusy())
        return;
    for (int id : {kRanking, kChangeLogin, kConnect, kOptions, kCosts, kCancel, kQuickTest})
        m_pView->EnableItem(id, false);
    m_pView->EnableItem(kDisconnect, true);
    m_pView->SetItemText(kDisconnect, "&Abbrechen");
    m_pView->ShowItem(kProviderTest, false);
    m_pView->SetItemText(kInfoLine, "");
    m_pView->Repaint();
    m_pView->SetWaitCursor(true);
    // Cleared before the dial, so that a 1 found after Connect() can only come from an
    // OnDisconnect that ran in the meantime.
    m_bHungUpByProgram = 0;

    CTarifProvider* provider = m_pController->GetProvider();
    // Taken before the dial: the failure messages name the provider that was selected then, and
    // the success message falls back on it when the session has no provider.
    const std::string name = provider ? provider->GetName() : std::string();
    const bool answered = m_pController->Connect();
    if (m_pView && answered && IsConnected())
    {
        // Held while the line stands; OnDisconnect gives it back.
        TakeConnectedMutex();
        m_pView->EnableItem(kCancel, true);
        ShowConnectedControls();
        // ShowConnectedControls leaves early when the labels are already up and has then not
        // emptied this line.
        m_pView->SetItemText(kInfoLine, "");
        CTarifProvider* billed = m_pController->GetSession().GetProvider();
        const std::string billedName = billed ? billed->GetName() : name;
        std::string message = "Verbindung zu " + billedName + " hergestellt.";
        // A command-driven start gets a second line with the phonebook entry, for example
        // "Verbindung zu X hergestellt." followed by the entry's name.
        if (m_app.IsCommandDriven())
            message += "\n" + FirstConnectionEntry();
        SetStatus("OK", message);
    }
    else if (m_pView)
    {
        m_pView->EnableItem(kConnect, true);
        m_pView->SetItemText(kDisconnect, "&Trennen");
        m_pView->EnableItem(kDisconnect, false);
        m_pView->EnableItem(kCancel, true);
        UpdateProviderTestButton();
        if (!answered)
        {
            m_pView->SetItemText(kStatusLine, "");
            SetStatus("ERROR", "Fehler beim Verbindungsaufbau zu " + name + ".");
        }
        else if (!m_bHungUpByProgram) // a "Trennen" during the online jobs told its own
        {
            // a dialog cancelled or a cancel during the dial: nothing stands
            const std::string message = "Verbindung zu " + name + " wurde abgebrochen.";
            m_pView->SetItemText(kStatusLine, message);
            SetStatus("ERROR", message);
        }
    }
    if (!m_pView)
        return;
    m_pView->EnableItem(kOptions, true);
    m_pView->EnableItem(kCosts, true);
    m_pView->EnableItem(kRanking, true);
    m_pView->SetWaitCursor(false);
    ShowProviderPrices(m_pController->GetProvider());
    m_pView->Repaint();
    Post(MYWM_REFRESH_RANKING, 0, 0);
    if (m_app.IsCommandDriven())
        WriteStatusFile();
    // OnDisconnect could only note the wish while the controller was busy. The flag is cleared
    // first because OnDisconnect sets it again if it still finds the connected sequence running.
    if (m_bHangUpAfterSequence)
    {
        m_bHangUpAfterSequence = false;
        OnDisconnect();
    }
}

// Takes one of three ways: with a line and a busy controller the hang-up is postponed or the click
// ignored; with a free controller the line is hung up; without a line the dial is cancelled. The
// last two share the clean-up at the end.
void CDalvano2xDlg::OnDisconnect()
{
    if (!m_pController)
        return;
    if (IsConnected() || m_pController->IsConnectionLost())
    {
        if (m_pController->IsBusy())
        {
            // The connected sequence may wait a minute for the internet to
            // answer: it ends its waits, and the hang-up follows at once.
            if (m_pController->IsInConnectedSequence())
            {
                m_bHangUpAfterSequence = true;
                m_pController->EndConnectedSequence();
                if (m_pView)
                    m_pView->SetItemText(kStatusLine, "Trenne Verbindung ...");
            }
            return;
        }
        // Set before the hang-up and the wait, so that whatever runs during them already sees that
        // the program itself ended the line.
        m_bHungUpByProgram = 1;
        if (m_pView && m_pView->HasTray() && m_pView->IsTrayIconShown())
        {
            m_pView->SetTrayTip(platform::ProgramString(kTextProgramTitle));
            m_pView->EnableTrayHangUp(false);
        }
        if (m_pView)
            m_pView->SetItemText(kStatusLine, "Trenne Verbindung ...");
        m_pController->CancelDial();
        // A lost connection comes this way for the clean-up only; there is no line left to hang
        // up.
        if (!m_pController->IsConnectionLost())
            m_pController->HangUp();
        if (platform::MessageLoop* loop = Loop())
            loop->Wait(kAfterHangUpMs);
        // The controller may be gone when the wait returns, so it is checked again before its next
        // use.
        if (!m_pController)
            return;
        m_pController->SetConnectionLost(false);
        if (m_pView)
        {
            m_pView->EnableItem(kConnect, true);
            m_pView->EnableItem(kDisconnect, false);
            m_pView->EnableItem(kCancel, true);
        }
    }
    else
    {
        // m_bHungUpByProgram stays 0 here. An OnConnect still inside Connect() therefore reports
        // "wurde abgebrochen" itself once the call returns true without a line, after the "OK" set
        // below.
        m_pController->CancelDial();
        if (m_pView)
        {
            m_pView->EnableItem(kDisconnect, false);
            m_pView->SetItemText(kDisconnect, "&Trennen");
            m_pView->EnableItem(kConnect, true);
            m_pView->EnableItem(kCancel, true);
        }
    }
    ReleaseConnectedMutex();
    UpdateProviderTestButton();
    // This also removes the "Trenne Verbindung ..." text, as hiding the labels empties the status
    // line.
    ShowOnlineLabels(false);
    ShowProviderPrices(m_pController->GetProvider());
    if (m_pView)
        m_pView->Repaint();
    Post(MYWM_REFRESH_RANKING, 0, 0);
    SetStatus("OK", "Verbindung wurde getrennt.");
}

void CDalvano2xDlg::OnDetails()
{
    if (!m_pController || !m_pView)
        return;
    CTarifProvider* provider = m_pController->GetProvider();
    if (!provider)
        return;
    // Remembered so that the same row can be selected again after the details were shown; a
    // negative value means no selection.
    const int row = m_pView->GetSelectedRow();
    std::string text = provider->GetInfo();
    if (text.empty())
        text = "Keinen weiteren Detailinformationen vorhanden.";
    // A provider that needs a registration never shows a login here: the
    // user's own one is stored with the entry, not in the tariff data.
    if (provider->IsRegistrationRequired())
        text += "\nBenutzername: nach Anmeldung\nPasswort: nach Anmeldung";
    else
        text +=
            "\nBenutzername: " + provider->GetUserName() + "\nPasswort: " + provider->GetPassword();
    m_pView->ShowProviderDetails("Detailinfos \"" + provider->GetName() + "\"", text);
    if (row >= 0)
        m_pView->SelectRow(row, true);
}

void CDalvano2xDlg::OnChangeLogin()
{
    if (!m_pController || !m_pView)
        return;
    std::string password;
    // Nothing here reads the password afterwards. The provider is fetched only after the edit, so
    // the row selected is that of the provider the controller holds by then.
    m_pController->EditProviderLogin(password, true, true);
    CTarifProvider* provider = m_pController->GetProvider();
    SelectProviderById(provider ? provider->GetId() : std::string(), true);
    OnSelChange();
}

// Runs a whole connection for one measurement: connect, test, refresh, disconnect. The job mark
// covers all of it, including the hang-up, and both controller flags are reset at the end even if
// no line came up.
void CDalvano2xDlg::OnQuickTest()
{
    if (!m_pController || !m_pView)
        return;
    const int row = m_pView->GetSelectedRow();
    if (m_settings.GetShowQuickTestInfo())
    {
        CDlgQuickTest hint;
        // Leaving the hint without OK ends the test before anything is dialled, and the "don't
        // show again" choice is not stored.
        if (m_pView->RunQuickTestHint(hint) != kIdOk)
            return;
        m_settings.SetShowQuickTestInfo(!hint.m_bDontShowAgain);
    }
    if (row >= 0)
        m_pView->SelectRow(row, true);
    m_pController->SetJobConnection(true);
    CTarifProvider* provider = m_pController->GetProvider();
    // The id is kept, not the row, because the ranking is refreshed before the selection is
    // restored and a row number may then stand for another provider.
    const std::string id = provider ? provider->GetId() : std::string();
    OnConnect();
    ShowOnlineLabels(false);
    if (IsConnected())
    {
        m_pController->SetSkipProviderTest(true);
        if (CTarifProvider* measured = m_pController->GetProvider())
            m_onlineJobs.RunProviderTest(*measured);
    }
    RefreshRanking(false, true);
    // Called even when the dial failed; without a line it only cancels the dial and resets the
    // controls.
    OnDisconnect();
    SelectProviderById(id, true);
    OnSelChange();
    m_pController->SetJobConnection(false);
    // The job connection's own jobs never reach the speed test, so the skip
    // would fall on the next connection of the user's.
    m_pController->SetSkipProviderTest(false);
}

void CDalvano2xDlg::OnHelp()
{
    if (m_pController)
        m_pController->StartMailCheck();
    OnHelpTopic();
    Send(MYWM_REFRESH_RANKING, 0, 0);
}

void CDalvano2xDlg::OnHelpTopic()
{
    CHelpTopicOpener::Open(m_settings.GetPATH(), kHelpTopic, this);
}

void CDalvano2xDlg::OnMinimize()
{
    // Only arms a 100 ms timer; the window itself is not touched here.
    SetTimer(IDT_TO_TRAY, kToTrayMs);
}

void CDalvano2xDlg::OnTrayRestore()
{
    // The view shows the window and takes the icon away; the list gets the
    // focus back with the next refresh.
    Post(MYWM_REFRESH_RANKING, 1, 0);
}
