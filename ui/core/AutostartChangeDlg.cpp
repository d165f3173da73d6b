#include "ui/core/AutostartChangeDlg.h"

#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/loop/Prompter.h"
#include "platform/registry/Registry.h"
#include "settings/Settings.h"
#include "settings/ShellHelpers.h"
#include "ui/core/DialerWatchHost.h"

namespace
{
constexpr unsigned kTextProgramTitle = 138;
constexpr unsigned kTextExpertQuestion = 5125;
constexpr unsigned kTextEntryColumn = 5648;
constexpr unsigned kTextProgramColumn = 5649;
constexpr unsigned kTextTypeColumn = 5650;

CAutostartList Copy(const CAutostartList& items)
{
    CAutostartList copy;
    for (const auto& item : items)
        copy.push_back(
            std::make_unique<CAutostartItem>(item->GetName(), item->GetPath(), item->GetType()));
    return copy;
}

bool IsFolderType(int type)
{
    return type == 6 || type == 7;
}
} // namespace

CAutostartChangeDlg::CAutostartChangeDlg(const CAutostartList& items, CSettings* settings)
    : m_arrItems(Copy(items)), m_arrShown(Copy(items)), m_pSettings(settings)
{
}

CAutostartChangeDlg::~CAutostartChangeDlg() = default;

std::string CAutostartChangeDlg::SourceText(int type)
{
    platform::RegRoot root;
    std::string path;
    if (CAutostartItem::GetSourceKey(type, root, path))
        return std::string(platform::Registry::RootName(root)) + "\\" + path;
    return CAutostartItem::GetSourceFolder(type);
}

void CAutostartChangeDlg::OnInitDialog()
{
    m_bExpert = m_pSettings ? m_pSettings->GetExpertMode() : 0;
    if (!m_pView)
        return;
    platform::DialogView& view = *m_pView;
    view.SetCaption(kCaption);
    view.SetCheck(kExpert, m_bExpert != 0);
    view.InsertColumn(kList, 0, platform::ProgramString(kTextEntryColumn), 180);
    view.InsertColumn(kList, 1, platform::ProgramString(kTextProgramColumn), 250);
    view.InsertColumn(kList, 2, platform::ProgramString(kTextTypeColumn), 250);
    int row = 0;
    for (const auto& item : m_arrItems)
    {
        const int type = item->GetType();
        SetListCellText(item->GetName(), view, kList, row, 0,
                        IsFolderType(type) ? kImageFolder : kImageRegistry);
        view.SetRowData(kList, row, type);
        SetListCellText(item->GetPath(), view, kList, row, 1, -1);
        SetListCellText(SourceText(type), view, kList, row, 2, -1);
        ++row;
    }
    view.EnableItem(kDeleteFile, false);
    view.EnableItem(kDeleteValue, false);
    ShowDeleteButtons(m_bExpert != 0);
    view.SetDefaultButton(kTakeOver);
}

bool CAutostartChangeDlg::OnControl(const platform::ControlEvent& event)
{
    using platform::ControlAction;
    if (event.id == kList)
    {
        if (event.action == ControlAction::Click || event.action == ControlAction::RightClick ||
            event.action == ControlAction::SelectionChange)
            UpdateDeleteButtons();
        return true;
    }
    if (event.action != ControlAction::Click)
        return false;
    switch (event.id)
    {
    case kDeleteFile:
        OnDeleteFile();
        return true;
    case kDeleteValue:
        OnDeleteRegistryValue();
        return true;
    case kExpert:
        OnExpertMode();
        return true;
    case kTakeOver:
        OnOK();
        return true;
    case kAbort:
        OnCancel();
        return true;
    default:
        return false;
    }
}

const CAutostartItem* CAutostartChangeDlg::RowItem(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_arrItems.size()))
        return nullptr;
    return m_arrItems[static_cast<size_t>(row)].get();
}

void CAutostartChangeDlg::RemoveRow(int row)
{
    m_pView->DeleteRow(kList, row);
    m_arrItems.erase(m_arrItems.begin() + row);
    UpdateDeleteButtons();
}

void CAutostartChangeDlg::UpdateDeleteButtons()
{
    if (!m_pView)
        return;
    const CAutostartItem* item = RowItem(m_pView->GetSelectedRow(kList));
    if (!item)
        return;
    const bool folder = IsFolderType(item->GetType());
    m_pView->EnableItem(kDeleteFile, folder);
    m_pView->EnableItem(kDeleteValue, !folder);
}

void CAutostartChangeDlg::OnDeleteFile()
{
    if (!m_pView)
        return;
    const int row = m_pView->GetSelectedRow(kList);
    const CAutostartItem* item = RowItem(row);
    if (!item || !IsFolderType(item->GetType()))
        return;
    // the very file the scan listed, never one made from its name or text
    const std::string path = item->GetPath();
    if (platform::FileExists(path) && !platform::IsDirectory(path) && platform::RemoveFile(path))
        RemoveRow(row);
}

void CAutostartChangeDlg::OnDeleteRegistryValue()
{
    if (!m_pView)
        return;
    const int row = m_pView->GetSelectedRow(kList);
    const CAutostartItem* item = RowItem(row);
    platform::RegRoot root;
    std::string key;
    if (!item || !CAutostartItem::GetSourceKey(item->GetType(), root, key))
        return;
    if (DeleteRegistryValue(root, key, item->GetName()))
    {
        RemoveRow(row);
        return;
    }
    platform::AskUser("Eintrag " + SourceText(item->GetType()) + "\\" + item->GetName() +
                          " konnte nicht gel\xF6scht werden",
                      "Fehler", platform::PromptButtons::Ok, platform::PromptIcon::Warning);
}

void CAutostartChangeDlg::ShowDeleteButtons(bool show)
{
    m_pView->ShowItem(kDeleteFile, show);
    m_pView->ShowItem(kDeleteValue, show);
}

void CAutostartChangeDlg::OnExpertMode()
{
    if (!m_pView)
        return;
    if (!m_pView->IsChecked(kExpert))
    {
        m_bExpert = 0;
        ShowDeleteButtons(false);
        return;
    }
    m_bExpert = 1;
    if (platform::AskUser(platform::ProgramString(kTextExpertQuestion),
                          platform::ProgramString(kTextProgramTitle),
                          platform::PromptButtons::YesNo, platform::PromptIcon::Question,
                          this) == platform::PromptAnswer::Yes)
    {
        ShowDeleteButtons(true);
        return;
    }
    m_bExpert = 0;
    m_pView->SetCheck(kExpert, false);
}

void CAutostartChangeDlg::StoreExpertMode()
{
    if (m_pSettings && m_pView && CDialerWatchHost::Main())
        m_pSettings->SetExpertMode(m_pView->IsChecked(kExpert) ? 1 : 0);
}

void CAutostartChangeDlg::OnOK()
{
    StoreExpertMode();
    // what this warning showed, not whatever else is there by now
    if (CDialerWatchHost* host = CDialerWatchHost::Main())
        host->TakeCurrentAutostart(m_arrShown);
    if (m_pView)
        m_pView->EndDialog(kTakeOver);
}

void CAutostartChangeDlg::OnCancel()
{
    StoreExpertMode();
    if (m_pView)
        m_pView->EndDialog(kAbort);
}
