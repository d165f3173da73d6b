/*
 * Drives the warning about new autostart items. The constructor copies the items into m_arrShown,
 * and OnInitDialog passes them to m_list, which keeps its own copy and shrinks as rows are
 * deleted. m_arrShown stays unchanged, and OnOK hands it to the main window's watch. Both ways of
 * closing store the expert mode first and then end the dialog.
 */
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

// The list owns its items through unique pointers and can't be copied as a whole, so each item is
// built anew from name, path and type.
CAutostartList Copy(const CAutostartList& items)
{
    CAutostartList copy;
    for (const auto& item : items)
        copy.push_back(
            std::make_unique<CAutostartItem>(item->GetName(), item->GetPath(), item->GetType()));
    return copy;
}
} // namespace

CAutostartChangeDlg::CAutostartChangeDlg(const CAutostartList& items, CSettings* settings)
    : m_arrShown(Copy(items)), m_pSettings(settings)
{
}

CAutostartChangeDlg::~CAutostartChangeDlg() = default;

void CAutostartChangeDlg::OnInitDialog()
{
    // Read before the view is checked, so that IsExpert is right even without a view. Without
    // settings the mode is off.
    m_bExpert = m_pSettings ? m_pSettings->GetExpertMode() : 0;
    if (!m_pView)
        return;
    m_pView->SetCaption(kCaption);
    m_pView->SetCheck(kExpert, m_bExpert != 0);
    m_list.Fill(m_arrShown);
    // Must follow Fill, which hides both buttons itself.
    m_list.ShowDeleteButtons(m_bExpert != 0);
    m_pView->SetDefaultButton(kTakeOver);
}

bool CAutostartChangeDlg::OnControl(const platform::ControlEvent& event)
{
    using platform::ControlAction;
    if (event.id == kList)
    {
        // A selection moved without a click also counts here, so the buttons follow the selected
        // row.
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

void CAutostartChangeDlg::RemoveRow(int row)
{
    m_list.RemoveRow(row);
    // The selection may be another one after the row is gone, so the buttons are set again.
    UpdateDeleteButtons();
}

void CAutostartChangeDlg::UpdateDeleteButtons()
{
    m_list.UpdateDeleteButtons();
}

void CAutostartChangeDlg::OnDeleteFile()
{
    int row;
    const CAutostartItem* item = m_list.SelectedItem(row);
    // A Run value has no startup file to delete; such a row is left to OnDeleteRegistryValue.
    if (!item || !CAutostartListEditor::IsFolderType(item->GetType()))
        return;
    // the very file the scan listed, by the same rule as the settings' page
    std::string why;
    // A result of Missing meets neither branch: the row stays and no error is shown.
    const auto result = CAutostartListEditor::DeleteItemFile(*item, why);
    if (result == CAutostartListEditor::FileDeletion::Deleted)
        RemoveRow(row);
    else if (result == CAutostartListEditor::FileDeletion::Failed)
        CAutostartListEditor::ShowDeleteFailed(*item, why);
}

void CAutostartChangeDlg::OnDeleteRegistryValue()
{
    int row;
    const CAutostartItem* item = m_list.SelectedItem(row);
    platform::RegRoot root;
    std::string key;
    // GetSourceKey fills root and key only for types that come from the registry, so neither may
    // be used unless it returned true.
    if (!item || !CAutostartItem::GetSourceKey(item->GetType(), root, key))
        return;
    // RemoveRow destroys the item, so item must not be used after it. The error text below may
    // still use it, because the row stays on failure.
    if (DeleteRegistryValue(root, key, item->GetName()))
    {
        RemoveRow(row);
        return;
    }
    platform::AskUser("Eintrag " + CAutostartListEditor::SourceText(item->GetType()) + "\\" +
                          item->GetName() + " konnte nicht gel\xF6scht werden",
                      "Fehler", platform::PromptButtons::Ok, platform::PromptIcon::Warning);
}

void CAutostartChangeDlg::OnExpertMode()
{
    if (!m_pView)
        return;
    // Switching off needs no question; only switching on has to be confirmed.
    if (!m_pView->IsChecked(kExpert))
    {
        m_bExpert = 0;
        m_list.ShowDeleteButtons(false);
        return;
    }
    // Already 1 while the question is open. Any answer but Yes sets it back to 0 and takes the
    // tick out of the box again.
    m_bExpert = 1;
    if (platform::AskUser(platform::ProgramString(kTextExpertQuestion),
                          platform::ProgramString(kTextProgramTitle),
                          platform::PromptButtons::YesNo, platform::PromptIcon::Question,
                          this) == platform::PromptAnswer::Yes)
    {
        m_list.ShowDeleteButtons(true);
        return;
    }
    m_bExpert = 0;
    m_pView->SetCheck(kExpert, false);
}

void CAutostartChangeDlg::StoreExpertMode()
{
    // The settings belong to the main window, so they are touched only while it is still
    // registered as the host. What is stored is the state of the check box, hence the need for a
    // view.
    if (m_pSettings && m_pView && CDialerWatchHost::Main())
        m_pSettings->SetExpertMode(m_pView->IsChecked(kExpert) ? 1 : 0);
}

void CAutostartChangeDlg::OnOK()
{
    // Comes before EndDialog, because the check box is read through the view.
    StoreExpertMode();
    // what this warning showed, not whatever else is there by now
    if (CDialerWatchHost* host = CDialerWatchHost::Main())
        host->TakeCurrentAutostart(m_arrShown);
    if (m_pView)
        m_pView->EndDialog(kTakeOver);
}

void CAutostartChangeDlg::OnCancel()
{
    // The items are not handed to the watch here, so cancelling does not make them known; the
    // expert mode is kept all the same.
    StoreExpertMode();
    if (m_pView)
        m_pView->EndDialog(kAbort);
}
