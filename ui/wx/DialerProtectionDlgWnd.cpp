/*
 * Builds the dialer protection dialog: a tree of page names beside a stack of pages, with the
 * buttons below. The constructor lays out the controls, hands the logic its helper dialogs and the
 * view, and lets OnInitDialog fill them before the final size is taken. Run is the way in that
 * also creates the logic object.
 */
#include "ui/wx/DialerProtectionDlgWnd.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/ReportList.h"
#include "platform/wx/WxText.h"
#include "ui/core/DialerProtectionDlg.h"
#include "ui/wx/DialerPictures.h"
#include "ui/wx/ProgramPictures.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace
{
using D = CDialerProtectionDlg;
constexpr int kListRows = 204;
constexpr int kAutostartRows = 5515;
constexpr int kAllowPicture = 205;
constexpr int kForbidPicture = 5514;

// A page's list, as tall as the tree beside it; it draws only the rows in
// sight, so thousands of allowed numbers open at once.
platform::ReportList* List(platform::DialogLayout& layout, int id, const wxBitmap& rows)
{
    // Each call makes an image list of its own from the strip, because a list owns the one it is
    // given. That is why the same bitmap can serve several pages.
    platform::ReportList* list =
        layout.ListView(id, platform::ReportList::kSingleSelection | platform::ReportList::kVirtual,
                        RowPictures(rows), 1);
    list->SetMinSize(layout.Parent()->FromDIP(wxSize(440, 250)));
    return list;
}

// A page of a list with its buttons in a row below it.
void ListPage(platform::DialogLayout& layout, int id, const wxBitmap& rows,
              std::initializer_list<std::pair<int, const char*>> buttons)
{
    layout.Column(1);
    List(layout, id, rows);
    layout.Row();
    for (const auto& [button, text] : buttons)
        layout.Button(button, text);
    layout.End();
    layout.End();
}

void WatchGroup(platform::DialogLayout& layout, const char* title, int group, int list)
{
    layout.Group(title, 0, group);
    layout.DropDown(list);
    layout.End();
}
} // namespace

CDialerProtectionDlgWnd::CDialerProtectionDlgWnd(wxWindow* parent, CDialerProtectionDlg& logic)
    : wxDialog(parent, wxID_ANY, platform::ToWx(D::PageCaption(D::kPageGeneral))),
      m_view(this, &logic)
{
    const wxBitmap rows = DialerPicture(kListRows);
    platform::DialogLayout layout(this);
    layout.Row(1);
    wxTreeCtrl* tree = layout.Tree(D::kTree, 0);
    // every page's name whole beside its line
    int widest = 0;
    // Pages are numbered from 1, so the loop includes kPageCount.
    for (int page = 1; page <= D::kPageCount; ++page)
        widest = std::max(widest, tree->GetTextExtent(platform::ToWx(D::PageTreeText(page))).x);
    tree->SetMinSize(wxSize(widest + FromDIP(48), -1));
    // Each outer column opened from here to the matching End is one page: general, prefixes,
    // entries, numbers and autostart, in that order. ListPage opens and closes its own column.
    layout.Stack(1);

    layout.Column(1);
    layout.Group("Allgemein", 0, D::kGeneralGroup);
    layout.Check(D::kProtection, "Dialerschutz aktivieren");
    layout.End();
    // The text is split after \xFC because a hex escape takes in every hex digit that follows, and
    // the "b" of the next part is one. Before letters such as "g" or "n" no split is needed.
    WatchGroup(layout,
               "Verbindungs\xFC"
               "berwachung",
               D::kConnectionGroup, D::kConnectionWatch);
    WatchGroup(layout,
               "Netwerkverbindungen \xFC"
               "berwachen",
               D::kRasEntryGroup, D::kRasEntryWatch);
    WatchGroup(layout,
               "Autostart-Men\xFC \xFC"
               "berwachen",
               D::kAutostartGroup, D::kAutostartWatch);
    layout.Stretch();
    layout.End();

    ListPage(layout, D::kPrefixList, rows,
             {{D::kAddPrefix, "Hinzuf\xFCgen"},
              {D::kChangePrefix, "\xC4ndern"},
              {D::kRemovePrefix, "Entfernen"}});
    ListPage(layout, D::kEntryList, rows, {{D::kDeleteRasEntry, "DF\xDC-Verbindung l\xF6schen"}});
    ListPage(layout, D::kNumberList, rows,
             {{D::kAddNumber, "Hinzuf\xFCgen"},
              {D::kChangeNumber, "\xC4ndern"},
              {D::kRemoveNumber, "Entfernen"}});

    layout.Column(1);
    platform::ReportList* autostart =
        List(layout, D::kAutostartList, ProgramBitmap(kAutostartRows));
    layout.Row();
    layout.Check(D::kExpert, "&Expertenmodus aktivieren");
    layout.Stretch();
    layout.Button(D::kDeleteFile, "Datei l\xF6schen");
    layout.Button(D::kDeleteValue, "Registry-Eintrag l\xF6schen");
    layout.End();
    layout.End();

    layout.End(); // the pages
    layout.End();
    layout.Buttons({{platform::kIdOk, "OK"},
                    {platform::kIdCancel, "Abbrechen"},
                    {platform::kIdHelp, "Hilfe"}});
    layout.Finish();

    // Pictures and helper dialogs are handed over before OnInitDialog, so they are in place when
    // the logic starts to work with the view.
    m_view.SetMenuPicture(CAllowedEntryList::kAllow, DialerPicture(kAllowPicture));
    m_view.SetMenuPicture(CAllowedEntryList::kForbid, DialerPicture(kForbidPicture));
    logic.SetDialogs(&m_dialogs);
    logic.OnInitDialog(&m_view);
    // the drop-down lists are as wide as their texts now
    GetSizer()->SetSizeHints(this);
    Centre();
    // the autostart items' long paths leave their source column in sight
    autostart->KeepColumnsInSight();
}

int CDialerProtectionDlgWnd::Run(wxWindow* parent, CActiveProvider* controller, CSettings& settings,
                                 const CAutostartList& autostart)
{
    // The logic is declared before the window, so it is destroyed after it, and the window's
    // reference to it holds for the window's whole life.
    CDialerProtectionDlg logic(controller, settings, autostart);
    CDialerProtectionDlgWnd window(parent, logic);
    return window.ShowModal();
}
