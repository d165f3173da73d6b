/*
 * Runs the dialer protection settings as one dialog whose pages share a single window: a tree
 * picks the page, and ShowPage() hides and shows the controls. OnInitDialog() copies the settings
 * into the controls and four list editors, and OnOK() writes them back. Which pages the tree
 * offers depends on the watch combos, so changing a combo adds or removes tree items. Each tree
 * item carries its page number as data, which links the selection to the page and its help topic.
 * The view must be set through OnInitDialog() before events can be handled.
 */
#include "ui/core/DialerProtectionDlg.h"

#include "connection/ActiveProvider.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/loop/Prompter.h"
#include "platform/shell/Browser.h"
#include "settings/Settings.h"
#include "ui/core/HelpTopicOpener.h"
#include "ui/core/WatchLevelCombos.h"

namespace
{
constexpr unsigned kTextProgramTitle = 138;
constexpr unsigned kTextExpertQuestion = 5125;
using TreeItem = platform::DialogView::TreeItem;
} // namespace

CDialerProtectionDlg::CDialerProtectionDlg(CActiveProvider* controller, CSettings& settings,
                                           const CAutostartList& autostart)
    : m_pController(controller), m_settings(settings),
      m_prefixes({kPrefixList, kAddPrefix, kChangePrefix, kRemovePrefix}),
      m_entries(kEntryList, kDeleteRasEntry),
      m_numbers({kNumberList, kAddNumber, kChangeNumber, kRemoveNumber}),
      m_autostart({kAutostartList, kDeleteFile, kDeleteValue})
{
    // copies: the autostart watch may renew the main dialog's list while
    // this dialog is open
    for (const auto& item : autostart)
        m_arrAutostartItems.push_back(
            std::make_unique<CAutostartItem>(item->GetName(), item->GetPath(), item->GetType()));
    // Without a controller the entry list gets no session.
    if (m_pController)
        m_entries.SetRas(&m_pController->GetSession());
}

void CDialerProtectionDlg::SetDialogs(CDialerListDialogs* dialogs)
{
    // Only the prefix and number lists add or change items through input dialogs; the other two
    // are not given the interface.
    m_prefixes.SetDialogs(dialogs);
    m_numbers.SetDialogs(dialogs);
}

std::string CDialerProtectionDlg::PageTreeText(int page)
{
    // Pages count from 1 and the table from 0, so page 2 reads kTexts[1], which is 5644. The order
    // must follow the page numbers, as in PageCaption().
    static const unsigned kTexts[kPageCount] = {5631, 5644, 5632, 5633, 5634};
    return page >= 1 && page <= kPageCount ? platform::ProgramString(kTexts[page - 1])
                                           : std::string();
}

const char* CDialerProtectionDlg::PageCaption(int page)
{
    // A hex escape takes in all hex digits that follow it, so text added after \xFC must not start
    // with 0-9 or a-f in either case unless the literal is split.
    static const char* const kCaptions[kPageCount] = {
        "Dialerschutz Einstellungen Allgemein", "Dialerschutz Einstellungen Vorwahlen",
        "Dialerschutz Einstellungen Verbindungen", "Dialerschutz Einstellungen Rufnummern",
        "Dialerschutz Einstellungen Autostart-Men\xFC"};
    return page >= 1 && page <= kPageCount ? kCaptions[page - 1] : "";
}

std::vector<int> CDialerProtectionDlg::PageControls(int page)
{
    switch (page)
    {
    case kPageGeneral:
        return {kGeneralGroup,  kProtection,    kConnectionGroup, kConnectionWatch,
                kRasEntryGroup, kRasEntryWatch, kAutostartGroup,  kAutostartWatch};
    case kPagePrefixes:
        return {kPrefixList, kAddPrefix, kRemovePrefix, kChangePrefix};
    case kPageEntries:
        return {kEntryList, kDeleteRasEntry};
    case kPageNumbers:
        return {kNumberList, kAddNumber, kRemoveNumber, kChangeNumber};
    case kPageAutostart:
        // The two delete buttons are left out on purpose of this list's use: ShowPage() would
        // otherwise show them without regard to expert mode.
        return {kAutostartList, kExpert};
    default:
        return {};
    }
}

int CDialerProtectionDlg::HelpTopic(int page)
{
    // One entry longer than the other tables, because index 0 serves the case of no selected page.
    // The topics do not rise evenly: page 2 has 4800 and page 3 has 4700.
    static const int kTopics[kPageCount + 1] = {4500, 4600, 4800, 4700, 4900, 5000};
    return page >= 0 && page <= kPageCount ? kTopics[page] : 0;
}

void CDialerProtectionDlg::OnInitDialog(platform::DialogView* view)
{
    m_pView = view;
    // The editors receive the view even when it is null, so they and the dialog hold the same
    // state; the fill steps below need a real one.
    m_prefixes.SetView(view);
    m_entries.SetView(view);
    m_numbers.SetView(view);
    m_autostart.SetView(view);
    if (!m_pView)
        return;
    // The protection switch is kept in the settings under the provider type; OnOK() writes it back
    // to the same place.
    m_bProtection = m_settings.GetProviderTyp() ? 1 : 0;
    m_bExpert = m_settings.GetExpertMode();
    m_pView->SetCheck(kProtection, m_bProtection != 0);
    m_pView->SetCheck(kExpert, m_bExpert != 0);
    // Must come before FillTree(), which reads the selected combo rows to decide which pages to
    // offer.
    CWatchLevelCombos::Fill(*m_pView, m_settings);
    FillTree();
    m_prefixes.Fill(m_settings.GetDialerPreselection());
    m_entries.Fill(m_settings.GetValidRasEntries());
    m_numbers.Fill(m_settings.GetValidRasNumbers());
    m_autostart.Fill(m_arrAutostartItems, m_settings);
    m_pView->SetDefaultButton(kOk);
    // Comes last, when the controls are filled; it also hides the controls of the other pages.
    ShowPage(kPageGeneral);
}

TreeItem CDialerProtectionDlg::InsertPageItem(TreeItem after, int page)
{
    // The page number goes in as the item's data, and OnSelChangedTree() and OnHelpInfo() read it
    // back.
    return m_pView->InsertTreeItem(kTree, platform::DialogView::kTreeRoot, after,
                                   PageTreeText(page), page);
}

void CDialerProtectionDlg::DeletePageItem(TreeItem& item)
{
    if (item)
        m_pView->DeleteTreeItem(kTree, item);
    // The handle is taken by reference and cleared, since 0 means that the page is not in the
    // tree. This makes a second call harmless and lets the combo handlers insert the page again
    // later.
    item = 0;
}

void CDialerProtectionDlg::FillTree()
{
    const TreeItem last = platform::DialogView::kTreeLast;
    // Deleting the items makes the old handles useless, so the ones that are kept are all set anew
    // below. The general page's handle is not kept, as that item is never removed singly.
    m_pView->DeleteAllTreeItems(kTree);
    InsertPageItem(last, kPageGeneral);
    m_hItemPrefixes = InsertPageItem(last, kPagePrefixes);
    m_hItemEntries = m_hItemNumbers = m_hItemAutostart = 0;
    // One active watch is enough: row 0 for connections and row 2 for dial-up entries still gives
    // both pages. OnCloseUpWatchCombo() applies the same condition and must stay in step.
    if (m_pView->GetSelectedRow(kConnectionWatch) != 0 ||
        m_pView->GetSelectedRow(kRasEntryWatch) != 0)
    {
        m_hItemEntries = InsertPageItem(last, kPageEntries);
        m_hItemNumbers = InsertPageItem(last, kPageNumbers);
    }
    if (m_pView->GetSelectedRow(kAutostartWatch) != 0)
        m_hItemAutostart = InsertPageItem(last, kPageAutostart);
}

void CDialerProtectionDlg::ShowPage(int page)
{
    if (!m_pView || page < 1 || page > kPageCount)
        return;
    // Hides the controls of every page instead of just the last one shown, so the result does not
    // depend on which page was open before.
    for (int other = 1; other <= kPageCount; ++other)
        for (int id : PageControls(other))
            m_pView->ShowItem(id, false);
    m_autostart.ShowDeleteButtons(false);
    // The check box keeps its state while hidden, so it is read again here and the delete buttons
    // agree with what the user sees ticked.
    if (page == kPageAutostart)
        m_bExpert = m_pView->IsChecked(kExpert) ? 1 : 0;
    for (int id : PageControls(page))
        m_pView->ShowItem(id, true);
    if (page == kPageAutostart && m_bExpert)
        m_autostart.ShowDeleteButtons(true);
    m_pView->SetCaption(PageCaption(page));
    m_nShownPage = page;
}

bool CDialerProtectionDlg::OnControl(const platform::ControlEvent& event)
{
    using platform::ControlAction;
    if (!m_pView)
        return false;
    // Help is handled ahead of the list editors, so it works the same whichever control has the
    // event.
    if (event.action == ControlAction::Help)
    {
        OnHelpInfo();
        return true;
    }
    // Selection changes of controls not named here fall out of the switch and go on to the list
    // editors.
    if (event.action == ControlAction::SelectionChange)
    {
        switch (event.id)
        {
        case kTree:
            OnSelChangedTree();
            return true;
        case kConnectionWatch:
        case kRasEntryWatch:
            OnCloseUpWatchCombo();
            return true;
        case kAutostartWatch:
            OnCloseUpAutostartCombo();
            return true;
        default:
            break;
        }
    }
    // The first editor that accepts the event ends the chain, and the later ones do not see it.
    if (m_prefixes.OnControl(event) || m_entries.OnControl(event) || m_numbers.OnControl(event) ||
        m_autostart.OnControl(event))
        return true;
    if (event.action != ControlAction::Click)
        return false;
    switch (event.id)
    {
    case kProtection:
        OnProtectionCheck();
        return true;
    case kExpert:
        OnExpertMode();
        return true;
    case kHelp:
        OnHelpInfo();
        return true;
    case kOk:
        OnOK();
        return true;
    case kCancel:
        OnCancel();
        return true;
    default:
        return false;
    }
}

void CDialerProtectionDlg::OnSelChangedTree()
{
    const TreeItem item = m_pView->GetSelectedTreeItem(kTree);
    // With nothing selected the current page stays. ShowPage() also ignores page numbers out of
    // range.
    if (item)
        ShowPage(static_cast<int>(m_pView->GetTreeItemData(kTree, item)));
}

void CDialerProtectionDlg::OnProtectionCheck()
{
    const bool on = m_pView->IsChecked(kProtection);
    // The tree is disabled too, so the other pages cannot be reached while protection is off. The
    // kProtection box is not in the list, otherwise it could not be ticked again.
    for (int id : {kGeneralGroup, kConnectionGroup, kConnectionWatch, kRasEntryGroup,
                   kRasEntryWatch, kAutostartGroup, kAutostartWatch, kTree})
        m_pView->EnableItem(id, on);
}

void CDialerProtectionDlg::OnCloseUpWatchCombo()
{
    if (m_pView->GetSelectedRow(kConnectionWatch) != 0 ||
        m_pView->GetSelectedRow(kRasEntryWatch) != 0)
    {
        // Moving from one active level to another must not insert the pages twice.
        if (m_hItemEntries && m_hItemNumbers)
            return;
        // Inserted after the prefixes page, not at the end, because the autostart page may already
        // be there and has to stay last.
        m_hItemEntries = InsertPageItem(m_hItemPrefixes, kPageEntries);
        m_hItemNumbers = InsertPageItem(m_hItemEntries, kPageNumbers);
        return;
    }
    // Only the tree items go. The lists keep their contents, and OnOK() stores them whether or not
    // their pages are offered.
    DeletePageItem(m_hItemEntries);
    DeletePageItem(m_hItemNumbers);
}

void CDialerProtectionDlg::OnCloseUpAutostartCombo()
{
    if (m_pView->GetSelectedRow(kAutostartWatch) == 0)
    {
        DeletePageItem(m_hItemAutostart);
        return;
    }
    if (m_hItemAutostart)
        return;
    // Goes after the last page present: numbers if offered, else entries, else prefixes, which
    // FillTree() always inserts.
    const TreeItem after =
        m_hItemNumbers ? m_hItemNumbers : (m_hItemEntries ? m_hItemEntries : m_hItemPrefixes);
    m_hItemAutostart = InsertPageItem(after, kPageAutostart);
}

void CDialerProtectionDlg::OnExpertMode()
{
    // Leaving expert mode needs no confirmation; only turning it on asks the user.
    if (!m_pView->IsChecked(kExpert))
    {
        m_bExpert = 0;
        m_autostart.ShowDeleteButtons(false);
        return;
    }
    if (platform::AskUser(platform::ProgramString(kTextExpertQuestion),
                          platform::ProgramString(kTextProgramTitle),
                          platform::PromptButtons::YesNo,
                          platform::PromptIcon::Question) == platform::PromptAnswer::Yes)
    {
        m_bExpert = 1;
        m_autostart.ShowDeleteButtons(true);
        return;
    }
    // Any answer but Yes takes back the tick, which the control already shows when the question
    // appears. The delete buttons were not shown yet, so they need no hiding.
    m_bExpert = 0;
    m_pView->SetCheck(kExpert, false);
}

void CDialerProtectionDlg::OnHelpInfo()
{
    const TreeItem item = m_pView->GetSelectedTreeItem(kTree);
    // No selected item gives page 0 and so topic 4500, the general entry of the table in
    // HelpTopic().
    const int page = item ? static_cast<int>(m_pView->GetTreeItemData(kTree, item)) : 0;
    // as the main window's "Hilfe": a page that cannot be shown is explained
    CHelpTopicOpener::Open(m_settings.GetPATH(), HelpTopic(page), nullptr);
}

void CDialerProtectionDlg::OnOK()
{
    // Controls and lists are read while the dialog is still open; EndDialog() follows only when
    // everything is stored.
    m_bProtection = m_pView->IsChecked(kProtection) ? 1 : 0;
    m_bExpert = m_pView->IsChecked(kExpert) ? 1 : 0;
    m_settings.SetProviderTyp(m_bProtection != 0);
    CWatchLevelCombos::Store(*m_pView, m_settings);
    m_settings.StoreProtectedItem(CSettings::kDialerPreselection, m_prefixes.MakeValueText());
    m_settings.StoreProtectedItem(CSettings::kValidRasEntries, m_entries.MakeValueText());
    m_settings.StoreProtectedItem(CSettings::kValidRasNumbers, m_numbers.MakeValueText());
    m_settings.SetExpertMode(m_bExpert);
    m_pView->EndDialog(kOk);
}

void CDialerProtectionDlg::OnCancel()
{
    // Skips the storing done in OnOK(), so changes to the check boxes, combos and value lists are
    // not written to the settings here.
    m_pView->EndDialog(kCancel);
}
