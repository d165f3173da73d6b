/*
 * Builds the fixed-size main window and joins it to the logic object m_dialog in both directions.
 * The logic works the controls through numeric ids, which the item methods look up below m_panel,
 * while the event handlers turn buttons, keys, menu commands and list selections into calls on
 * m_dialog. Build has to run before anything is bound or looked up, because it creates m_panel and
 * m_list. A ranking row leads to its provider through its item data, an index into m_providerIds.
 * The tray icon, the wait cursor count and the open result window are state kept between calls.
 */
#include "ui/wx/Dalvano2xDlgView.h"

#include "platform/base/StringTable.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Prompter.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/MenuIds.h"
#include "platform/wx/WxPrompter.h"
#include "platform/wx/WxText.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/wx/AboutDlg.h"
#include "ui/wx/DlgDownloadWnd.h"
#include "ui/wx/DlgFreeMinutesWnd.h"
#include "ui/wx/DlgMailPasswordWnd.h"
#include "ui/wx/DlgNewRasEntryWnd.h"
#include "ui/wx/DlgProviderCheckResultWnd.h"
#include "ui/wx/DlgQuickTestWnd.h"
#include "ui/wx/DlgRichInfo.h"
#include "ui/wx/DlgUserDataWnd.h"
#include "ui/wx/ProgramPictures.h"
#include "ui/wx/SortListCtrl.h"
#include "ui/wx/SplashWindow.h"
#include "ui/wx/SystemTray.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/control.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace main_ids;

namespace ui
{
namespace
{
constexpr int kImageSize = 16;
constexpr int kTrayIcon = 197;
constexpr unsigned kTextProgramTitle = 138;
constexpr const char* kSlogan =
    ".... f\xFCr alle auf der Suche nach\nden g\xFCnstigsten Internet-Tarifen\nder Galaxie!";

// The two row markers: usable now, and needing a registration first.
wxBitmap Marker(const wxColour& colour)
{
    wxBitmap bitmap(kImageSize, kImageSize);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetBrush(wxBrush(colour));
    dc.SetPen(*wxGREY_PEN);
    dc.DrawCircle(kImageSize / 2, kImageSize / 2, 5);
    // The bitmap has to be released from the DC before it is handed on, since a bitmap still
    // selected into a memory DC must not be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// Room for the widest text the control takes while the program runs.
void ReserveWidthFor(wxWindow* window, const std::string& widest)
{
    // Only the difference between the two texts is added to the best size, so borders and padding
    // stay as the control wants them. With a best width of 75, a present text of 40 and a widest
    // text of 55, the minimum becomes 90. The mnemonic "&" is taken out first because it is not
    // drawn, and max keeps a shorter "widest" text from shrinking the control.
    const wxSize best = window->GetBestSize();
    const int extra = window->GetTextExtent(wxControl::RemoveMnemonics(platform::ToWx(widest))).x -
                      window->GetTextExtent(wxControl::RemoveMnemonics(window->GetLabel())).x;
    window->SetMinSize(wxSize(best.x + std::max(0, extra), best.y));
}
} // namespace

CDalvano2xDlgView::CDalvano2xDlgView(CDalvano2xDlg& dialog, platform::WxPrompter* prompter)
    : wxFrame(nullptr, wxID_ANY, platform::ToWx(CDalvano2xDlg::kCaption), wxDefaultPosition,
              wxDefaultSize, wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX)),
      m_dialog(dialog), m_prompter(prompter)
{
    // Build comes first because the list bound below does not exist before it. Binding last also
    // keeps events raised while the controls are being made away from m_dialog.
    Build();
    if (m_prompter)
        m_prompter->SetOwnerView(&m_dialog, this);
    // The prompt takes this window as its argument, so it is made in the body, once the frame and
    // its controls exist.
    m_passwordPrompt = std::make_unique<CMailPasswordPrompt>(this);
    Bind(wxEVT_BUTTON, &CDalvano2xDlgView::OnButton, this);
    Bind(wxEVT_CLOSE_WINDOW, &CDalvano2xDlgView::OnClose, this);
    Bind(wxEVT_ICONIZE, &CDalvano2xDlgView::OnIconize, this);
    Bind(wxEVT_CHAR_HOOK, &CDalvano2xDlgView::OnCharHook, this);
    Bind(wxEVT_MENU, &CDalvano2xDlgView::OnMenu, this);
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &CDalvano2xDlgView::OnItemSelected, this);
}

CDalvano2xDlgView::~CDalvano2xDlgView()
{
    // The result window is created without this frame as its parent, so it would not go down with
    // it and has to be closed here.
    CloseProviderCheckResult();
    if (m_prompter)
        m_prompter->RemoveOwnerView(&m_dialog);
    // The toolkit's busy cursor is counted for the whole program. Every begin still open from this
    // window is ended here, or the wait cursor would outlive it.
    while (m_busyCursor > 0)
        SetWaitCursor(false);
}

void CDalvano2xDlgView::Build()
{
    m_panel = new wxPanel(this);
    platform::DialogLayout layout(m_panel);

    m_list = new CSortListCtrl(m_panel, kRanking, wxDefaultPosition, wxSize(380, 190));
    m_list->SetHeadings(CDalvano2xDlg::kColumns);
    m_list->LoadColumnInfo();
    auto* images = new wxImageList(kImageSize, kImageSize, true);
    // The order of the two Add calls fixes the image numbers that the rows refer to: grey is 0,
    // green is 1.
    images->Add(Marker(wxColour(190, 190, 190)));
    images->Add(Marker(wxColour(40, 170, 60)));
    m_list->AssignImageList(images, wxIMAGE_LIST_SMALL); // the list owns it

    // Row, Column and Group stay open until their End. Here the first End closes the column of
    // buttons and the second the row that holds the list beside it.
    layout.Row(1);
    layout.Add(m_list, 1);
    layout.Column();
    layout.Button(kQuickTest, "&Quick-Test");
    layout.Button(kDetails, "&Details");
    layout.Button(kChangeLogin, "&\xc4ndern");
    layout.Stretch();
    layout.Button(kProviderTest, "Aktivieren");
    layout.End();
    layout.End();

    layout.Group("Anbieterinformationen");
    layout.Row();
    layout.Label(wxID_ANY, "Preis / Min.:");
    layout.Label(kPrice, "", 1);
    layout.Label(wxID_ANY, "Takt (s):");
    layout.Label(kTakt, "", 1);
    layout.Label(wxID_ANY, "Einwahl:");
    layout.Label(kDialInFee, "", 1);
    layout.End();
    layout.Label(wxID_ANY,
                 "  A - Anmeldepflicht    |    R - Registriert     |     F - Freiminuten");
    layout.End();

    layout.Label(kInfoLine, "InfoFeld 1");
    layout.Label(kStatusLine, "Nicht verbunden");

    layout.Group("Aktuelle Verbindung");
    layout.Row();
    layout.Label(kOnlineTimeLabel, "Online-Zeit:");
    layout.Label(kOnlineTime, "00:00:00");
    layout.Label(kHoursUnit, "Stunden");
    layout.Space(12);
    layout.Label(kOnlinePriceLabel, "Preis/Min:");
    layout.Label(kOnlinePrice, "");
    layout.End();
    layout.Row();
    layout.Label(kOnlineTaktLabel, "Takt(s):");
    layout.Label(kOnlineTakt, "");
    layout.Space(12);
    layout.Label(kOnlineFeeLabel, "Einwahl: ");
    layout.Label(kOnlineFee, "");
    layout.Space(12);
    layout.Label(kOnlineCostLabel, "Online-Kosten:");
    layout.Label(kOnlineCost, "");
    layout.Label(kEuroUnit, "EUR");
    layout.End();
    layout.End();

    layout.Row();
    layout.Button(kConnect, "&Verbinden");
    layout.Button(kDisconnect, "&Trennen");
    layout.Button(kOptions, "&Optionen");
    layout.Button(kCosts, "&Kosten");
    layout.Button(kCancel, "&Beenden");
    layout.Button(kHelp, "&Hilfe");
    layout.End();
    layout.Row();
    layout.Picture(wxID_ANY, ProgramBitmap(159));
    layout.Column(1);
    layout.Label(wxID_ANY, kSlogan);
    layout.Label(wxID_ANY, "Version 3.0");
    layout.End();
    layout.Picture(wxID_ANY, ProgramBitmap(5513));
    layout.End();
    layout.Finish();

    // The group box of the running connection carries its number, as its
    // caption is set with the provider's name.
    for (wxWindow* child : m_panel->GetChildren())
        if (auto* box = dynamic_cast<wxStaticBox*>(child);
            box && platform::FromWx(box->GetLabel()) == "Aktuelle Verbindung")
            box->SetId(kConnectionGroup);

    // The default button is the one that Enter presses.
    if (auto* connect = platform::FindControl<wxButton>(m_panel, kConnect))
        connect->SetDefault();
    // Nothing is connected and no row is chosen yet, so these two start disabled until EnableItem
    // is called for them.
    EnableItem(kDisconnect, false);
    EnableItem(kChangeLogin, false);
    // The window keeps its size for good: a fixed-size window that would
    // have to grow waits for the window manager and is neither laid out nor
    // painted meanwhile. So the labels of the running connection keep their
    // room while hidden, the changing texts have room for their widest, and
    // the two message lines take the window's width whatever their text.
    for (const auto& [id, widest] :
         std::initializer_list<std::pair<int, const char*>>{{kDisconnect, "&Abbrechen"},
                                                            {kOnlinePrice, "999.99 Ct"},
                                                            {kOnlineTakt, "9999"},
                                                            {kOnlineFee, "999.99 Ct"},
                                                            {kOnlineCost, "9999.999"}})
        if (wxWindow* window = FindWindowById(id, m_panel))
            ReserveWidthFor(window, widest);
    for (int id : {kInfoLine, kStatusLine})
        if (wxWindow* line = FindWindowById(id, m_panel))
        {
            // A minimum width of 1 takes the text's length out of the size calculation, and
            // wxEXPAND then stretches the line to the width the other controls give the window.
            // The height still comes from the text.
            line->SetMinSize(wxSize(1, line->GetBestSize().y));
            if (wxSizer* sizer = line->GetContainingSizer())
                if (wxSizerItem* item = sizer->GetItem(line))
                    item->SetFlag(item->GetFlag() | wxEXPAND);
        }
    // The loop relies on the ids from kOnlineTaktLabel to kEuroUnit being consecutive. An id in
    // that range without a control is passed over.
    for (int id = kOnlineTaktLabel; id <= kEuroUnit; ++id)
        if (wxWindow* label = FindWindowById(id, m_panel))
        {
            // The flag has to be on the sizer item before the window is fitted below, or the
            // hidden labels would count for nothing and the window would come out too small for
            // them.
            if (wxSizer* sizer = label->GetContainingSizer())
                if (wxSizerItem* item = sizer->GetItem(label))
                    item->SetFlag(item->GetFlag() | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
            label->Hide();
        }
    // The panel is measured first, then the frame is fitted around it. Anything that changes a
    // minimum size or a sizer flag belongs above this line.
    m_panel->GetSizer()->SetSizeHints(m_panel);
    wxBoxSizer* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(m_panel, 1, wxEXPAND);
    SetSizerAndFit(frameSizer);
    Centre();
}

bool CDalvano2xDlgView::InitAndShow()
{
    if (!m_dialog.OnInitDialog())
        return false;
    Show();
    Raise();
    return true;
}

void CDalvano2xDlgView::SetItemText(int id, const std::string& text)
{
    // The search starts at m_panel, so ids in other windows are not touched, and an unknown id is
    // ignored. Only static texts cause a new layout; a button keeps its size, which is why
    // kDisconnect gets room for its longer caption in Build.
    if (wxWindow* window = FindWindowById(id, m_panel))
    {
        window->SetLabel(platform::ToWx(text));
        // a longer text must not be cut off by the size the label had
        if (dynamic_cast<wxStaticText*>(window))
            m_panel->Layout();
    }
}

std::string CDalvano2xDlgView::GetItemText(int id) const
{
    const wxWindow* window = FindWindowById(id, m_panel);
    return window ? platform::FromWx(window->GetLabel()) : std::string();
}

void CDalvano2xDlgView::EnableItem(int id, bool enable)
{
    if (wxWindow* window = FindWindowById(id, m_panel))
        window->Enable(enable);
}

bool CDalvano2xDlgView::IsItemEnabled(int id) const
{
    const wxWindow* window = FindWindowById(id, m_panel);
    // IsThisEnabled asks for the control's own state. IsEnabled would also say no while the whole
    // window is disabled, for instance under a modal dialog.
    return window && window->IsThisEnabled();
}

void CDalvano2xDlgView::ShowItem(int id, bool show)
{
    // No layout follows, so the other controls stay put. The labels of the running connection keep
    // their place through the flag set in Build.
    if (wxWindow* window = FindWindowById(id, m_panel))
        window->Show(show);
}

bool CDalvano2xDlgView::IsItemShown(int id) const
{
    const wxWindow* window = FindWindowById(id, m_panel);
    // This is the control's own flag, so it stays true while the frame itself is hidden in the
    // tray.
    return window && window->IsShown();
}

void CDalvano2xDlgView::SetToolTip(int id, const std::string& text)
{
    if (wxWindow* window = FindWindowById(id, m_panel))
        window->SetToolTip(platform::ToWx(text));
}

void CDalvano2xDlgView::Repaint()
{
    // Refresh only marks the window as needing paint; Update paints it at once, which matters when
    // the caller goes on working without returning to the event loop.
    Refresh();
    Update();
}

void CDalvano2xDlgView::SetWaitCursor(bool wait)
{
    // Calls nest: two with true need two with false before the normal cursor is back. A false
    // without a matching true is ignored, so the toolkit's own count is not ended too often.
    if (wait)
    {
        wxBeginBusyCursor();
        ++m_busyCursor;
    }
    else if (m_busyCursor > 0)
    {
        wxEndBusyCursor();
        --m_busyCursor;
    }
}

// ---- the ranking list ----

void CDalvano2xDlgView::SetRankingRows(RankingRows rows)
{
    // a row's item data is its place in the rows as given
    m_providerIds = std::move(rows.ids);
    // If the list does not take the rows, the ids are dropped as well, and GetRowProviderId
    // answers with an empty string instead of an id that belongs to other rows.
    if (!m_list->SetItems(std::move(rows.texts), std::move(rows.ends), rows.images))
        m_providerIds.clear();
}

int CDalvano2xDlgView::GetRowCount() const
{
    return m_list->GetItemCount();
}

std::string CDalvano2xDlgView::GetRowProviderId(int row) const
{
    if (row < 0 || row >= m_list->GetItemCount())
        return std::string();
    // The row is only a position on screen and changes with sorting, while the item data keeps the
    // original index. If the provider given third is sorted to the top, row 0 carries 2 and the
    // answer is m_providerIds[2]. Both the row and the index are checked, and either one out of
    // range gives an empty string.
    const intptr_t index = m_list->GetItemData(row);
    return index >= 0 && static_cast<size_t>(index) < m_providerIds.size()
               ? m_providerIds[static_cast<size_t>(index)]
               : std::string();
}

bool CDalvano2xDlgView::GetSort(int& column, bool& ascending) const
{
    return m_list->GetSortState(column, ascending);
}

void CDalvano2xDlgView::Sort(int column, bool ascending)
{
    m_list->Sort(column, ascending);
}

int CDalvano2xDlgView::GetSelectedRow() const
{
    // The search starts before the first row, and -1 comes back when nothing is selected.
    return static_cast<int>(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void CDalvano2xDlgView::SelectRow(int row, bool focus)
{
    // Selection events raised inside SetSel find the flag set, and OnItemSelected then leaves the
    // logic alone. So only a selection made outside this method reaches OnSelChange.
    m_selecting = true;
    m_list->SetSel(row, focus);
    m_selecting = false;
}

bool CDalvano2xDlgView::HasFocusInside() const
{
    // The walk follows parents across window borders, so focus in a dialog whose parent is this
    // frame counts as inside too. Without any focus window the loop does not run and the answer is
    // false.
    for (const wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
        if (w == this)
            return true;
    return false;
}

// ---- the window ----

void CDalvano2xDlgView::EndDialog(int code)
{
    if (platform::MessageLoop* loop = platform::GetLoop())
        loop->Quit(code);
    // a dialog of the program still open (the end of the session came while
    // it was) ends with the program, the one opened last first
    std::vector<wxDialog*> modal;
    // The dialogs are collected before any is ended, so the toolkit's list is not walked while
    // dialogs are closing. It holds windows in order of creation, which is why the vector is then
    // read backwards.
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(top); dialog && dialog->IsModal())
            modal.push_back(dialog);
    for (auto it = modal.rbegin(); it != modal.rend(); ++it)
        (*it)->EndModal(wxID_CANCEL);
}

void CDalvano2xDlgView::ShowSplash(bool show)
{
    if (show)
    {
        CSplashWindow::EnableSplashScreen(true);
        CSplashWindow::ShowSplashScreen(this);
    }
    else
        CSplashWindow::HideSplashScreen();
}

void CDalvano2xDlgView::HideToTray(bool online)
{
    // a new icon at each hiding: the one of the last hiding is gone with its restore
    m_tray = std::make_unique<CSystemTray>();
    // The window is hidden only after Create has succeeded. The online argument decides which of
    // the two menus the icon gets.
    if (!m_tray->Create(this, std::string(), kTrayIcon,
                        online ? CSystemTray::kMenuOnline : CSystemTray::kMenuOffline))
        return; // without a tray host there is no icon to come back by: the window stays
    Hide();
    m_tray->ShowIcon();
    m_tray->SetIcon(kTrayIcon);
    m_tray->SetTooltipText(platform::ProgramString(kTextProgramTitle));
}

void CDalvano2xDlgView::RestoreFromTray()
{
    // This is read before the lines below change both answers. It is also true for a window that
    // is hidden without an icon, and false when BringToFront is called on a window already in
    // view, which then gets no OnTrayRestore.
    const bool fromTray = IsTrayIconShown() || !IsShown();
    if (m_tray)
        m_tray->RemoveIcon();
    // The window manager iconified the window before it went into the tray:
    // shown as it is, it would come back as an icon (and go into the tray
    // again). The toolkit forgets that state only when told.
    Iconize(false);
    Show();
    Raise();
    if (fromTray)
        m_dialog.OnTrayRestore();
}

void CDalvano2xDlgView::BringToFront()
{
    RestoreFromTray();
    // the newest window open over the main window comes to the front with it
    wxWindow* popup = nullptr;
    // There is no break on purpose: windows are listed in order of creation, so the last match is
    // the newest. GetParent is tested before its top-level window is asked for, and windows
    // without a parent are passed over.
    for (wxWindow* window : wxTopLevelWindows)
        if (window != this && window->IsShown() && window->GetParent() &&
            wxGetTopLevelParent(window->GetParent()) == this)
            popup = window;
    if (popup)
        popup->Raise();
}

bool CDalvano2xDlgView::HasTray() const
{
    // This stays true after a restore, because RestoreFromTray removes the icon but keeps the
    // object. IsTrayIconShown tells whether the icon is there now.
    return m_tray != nullptr;
}

bool CDalvano2xDlgView::IsTrayIconShown() const
{
    return m_tray && m_tray->IsEnabled();
}

void CDalvano2xDlgView::SetTrayTip(const std::string& text)
{
    if (m_tray)
        m_tray->SetTooltipText(text);
}

void CDalvano2xDlgView::EnableTrayHangUp(bool enable)
{
    // Greying works in one direction only; the next HideToTray makes a new icon with a menu chosen
    // afresh.
    if (m_tray && !enable)
        m_tray->GreyDisconnectItem();
}

void CDalvano2xDlgView::AddSystemMenuItem(int command, const std::string& text)
{
    // The title bar's menu belongs to the window manager here: the window
    // carries a menu of its own, "?" as the help menus of German programs.
    wxMenuBar* bar = GetMenuBar();
    // The menu bar is made with the first item and used again for later ones.
    if (!bar)
    {
        // the menu takes its room from the window, which keeps its content
        // whole: the content's size is kept, not worked out again
        const wxSize content = GetClientSize();
        bar = new wxMenuBar;
        bar->Append(new wxMenu, "&?");
        SetMenuBar(bar);
        SetClientSize(content);
        Centre();
    }
    wxMenu* menu = bar->GetMenu(0);
    // A separator goes before each item except the first.
    if (menu->GetMenuItemCount() > 0)
        menu->AppendSeparator();
    // The command is translated into a menu id here, and OnMenu compares with the same
    // translation, so the two have to stay in step.
    menu->Append(platform::ToMenuItemId(command), platform::ToWx(text));
}

void CDalvano2xDlgView::ShowAbout()
{
    CAboutDlg about(this);
    about.ShowModal();
}

void CDalvano2xDlgView::ShowProviderDetails(const std::string& title, const std::string& text)
{
    CDlgProviderDetails details(this);
    details.SetCaption(title);
    details.SetText(text);
    details.Show();
}

void CDalvano2xDlgView::ShowInformation(const std::string& text)
{
    CDlgRichInfo info(this);
    info.SetText(text);
    info.Show();
}

int CDalvano2xDlgView::RunDownloadDialog(CDlgDownload& dialog)
{
    CDlgDownloadWnd window(this, dialog);
    // the download's boxes stand over its window
    if (m_prompter)
        m_prompter->SetOwnerView(&dialog, &window);
    const int code = window.Run();
    // The prompter holds the address of a window on this stack frame, so the entry has to go
    // before the method returns.
    if (m_prompter)
        m_prompter->RemoveOwnerView(&dialog);
    return code;
}

int CDalvano2xDlgView::RunFreeMinutes(CDlgFreeMinutes& dialog)
{
    // The window lives only for this call. What remains afterwards is the returned code and
    // whatever the caller's logic object has kept; the other Run methods here follow the same
    // pattern.
    CDlgFreeMinutesWnd window(this, dialog);
    return window.ShowModal();
}

int CDalvano2xDlgView::RunQuickTestHint(CDlgQuickTest& dialog)
{
    CDlgQuickTestWnd window(this, dialog);
    return window.ShowModal();
}

int CDalvano2xDlgView::RunUserData(CDlgUserData& dialog)
{
    CDlgUserDataWnd window(this, dialog);
    return window.Run();
}

int CDalvano2xDlgView::RunNewRasEntry(CDlgNewRasEntry& dialog)
{
    CDlgNewRasEntryWnd window(this, dialog);
    return window.Run();
}

void CDalvano2xDlgView::ShowProviderCheckResult(CDlgProviderCheckResult& window)
{
    // Closing the old window first keeps it to one result window at a time.
    CloseProviderCheckResult();
    auto* shown = new CDlgProviderCheckResultWnd(window);
    // The weak reference turns null by itself if the window is destroyed elsewhere, so
    // CloseProviderCheckResult does not meet a dead pointer.
    m_providerCheckResult = shown;
    shown->ShowOnTop();
}

void CDalvano2xDlgView::CloseProviderCheckResult()
{
    if (CDlgProviderCheckResultWnd* shown = m_providerCheckResult.get())
    {
        // The window is detached before it is taken down. Destroy may put off the deletion of a
        // top-level window until the program is idle, so Hide takes it off the screen at once.
        shown->Detach();
        shown->Hide();
        shown->Destroy();
    }
    // Clearing the reference here makes GetProviderCheckResultWindow return null straight away,
    // even if the deletion is still pending.
    m_providerCheckResult = nullptr;
}

CDlgProviderCheckResultWnd* CDalvano2xDlgView::GetProviderCheckResultWindow() const
{
    return m_providerCheckResult.get();
}

// ---- events ----

void CDalvano2xDlgView::OnButton(wxCommandEvent& event)
{
    // The toolkit gives negative ids to controls created with wxID_ANY. Those are not commands of
    // the dialog and go on to the default handling.
    if (event.GetId() < 0)
        event.Skip();
    else
        m_dialog.OnCommand(event.GetId());
}

void CDalvano2xDlgView::OnClose(wxCloseEvent& event)
{
    // The close box runs the close command; the window goes when the loop ends.
    if (event.CanVeto())
        event.Veto();
    // The event is not skipped, so the frame's default handler does not destroy the window. Escape
    // and the tray's exit command take this same way out.
    m_dialog.OnCancel();
}

void CDalvano2xDlgView::OnIconize(wxIconizeEvent& event)
{
    // The event also arrives when the window comes back from being an icon, as after
    // Iconize(false) in RestoreFromTray; only the way down counts as minimizing.
    if (event.IsIconized())
        m_dialog.OnMinimize();
}

void CDalvano2xDlgView::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE)
        m_dialog.OnCancel();
    else if (event.GetKeyCode() == WXK_F1)
        m_dialog.OnHelpTopic();
    else
        event.Skip();
}

void CDalvano2xDlgView::OnItemSelected(wxListEvent& event)
{
    if (!m_selecting)
        m_dialog.OnSelChange();
    event.Skip();
}

void CDalvano2xDlgView::OnMenu(wxCommandEvent& event)
{
    // Commands from the menu bar and the tray icon's menu meet here. The logic is given kCmdAbout
    // itself, not the translated menu id.
    switch (event.GetId())
    {
    case platform::ToMenuItemId(kCmdAbout):
        m_dialog.OnCommand(kCmdAbout);
        break;
    case CSystemTray::kCmdRestore:
        RestoreFromTray();
        break;
    case CSystemTray::kCmdDisconnect:
        m_dialog.OnDisconnect();
        break;
    case CSystemTray::kCmdExit:
        m_dialog.OnCancel();
        break;
    default:
        event.Skip();
        break;
    }
}
} // namespace ui
