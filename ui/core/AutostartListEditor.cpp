/*
 * Shows autostart items in a list and deletes the startup file or Run value behind a selected row.
 * Fill puts a copy of each listed item into m_arrItems, where the index equals the row number, and
 * every later step finds its item through SelectedItem by that index. Rows and items must
 * therefore change together, which RemoveRow does. Deleting a file goes through the static
 * DeleteItemFile, which needs no view and reports its result instead of showing it.
 */
#include "ui/core/AutostartListEditor.h"

#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/StringTable.h"
#include "platform/loop/Prompter.h"
#include "platform/registry/Registry.h"
#include "settings/Settings.h"
#include "settings/ShellHelpers.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr unsigned kTextEntryColumn = 5648;
constexpr unsigned kTextProgramColumn = 5649;
constexpr unsigned kTextTypeColumn = 5650;
constexpr const char* kQuestionCaption = "Frage";
constexpr const char* kErrorCaption = "Fehler";

bool AskYes(const std::string& text)
{
    return platform::AskUser(text, kQuestionCaption, platform::PromptButtons::YesNo,
                             platform::PromptIcon::Question) == platform::PromptAnswer::Yes;
}

void ShowError(const std::string& text)
{
    platform::AskUser(text, kErrorCaption, platform::PromptButtons::Ok,
                      platform::PromptIcon::Warning);
}
} // namespace

std::string CAutostartListEditor::SourceText(int type)
{
    platform::RegRoot root;
    std::string path;
    // GetSourceKey succeeds for registry types and gives root and path, joined here with a
    // backslash. For other types the text is the startup folder.
    if (CAutostartItem::GetSourceKey(type, root, path))
        return std::string(platform::Registry::RootName(root)) + "\\" + path;
    return CAutostartItem::GetSourceFolder(type);
}

CAutostartListEditor::FileDeletion CAutostartListEditor::DeleteItemFile(const CAutostartItem& item,
                                                                        std::string& why)
{
    // An empty why also serves as a mark below: together with error 0 it means that the file was
    // deleted.
    why.clear();
    std::string folder, name;
    if (!item.GetFileInItsFolder(folder, name))
    {
        why = "Sie liegt nicht direkt im Autostart-Ordner.";
        return FileDeletion::Failed;
    }
    // By its name inside the folder, never by a path that could lead elsewhere.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A missing folder counts as Missing, as no file can be left in it. Any other failure to open
    // it is reported as Failed.
    if (dir < 0)
    {
        // The literal is split because the f after it is a hex digit and would become part of the
        // \xF6 escape.
        why = "Der Autostart-Ordner kann nicht ge\xF6"
              "ffnet werden.";
        return errno == ENOENT ? FileDeletion::Missing : FileDeletion::Failed;
    }
    struct stat st
    {
    };
    // Holds the errno of the failed call. It is saved before close, which may overwrite errno.
    int error = 0;
    // With AT_SYMLINK_NOFOLLOW the check sees a link itself and not its target, so a link to a
    // folder is not taken for a folder and can be unlinked.
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        why = "Es ist ein Ordner.";
    else if (::unlinkat(dir, name.c_str(), 0) != 0)
        error = errno;
    ::close(dir);
    // Covers both calls: the file may be absent from the start or vanish between fstatat and
    // unlinkat.
    if (error == ENOENT)
        return FileDeletion::Missing;
    if (error == 0 && why.empty())
        return FileDeletion::Deleted;
    // Known errors get a sentence, others their number, so error 5 gives "Fehler 5 des Systems.".
    // For a folder error is 0 and why is already set, so no branch applies and its text is kept.
    if (error == EACCES || error == EPERM)
        why = "Der Zugriff wurde verweigert.";
    else if (error == EROFS)
        why = "Der Ordner ist schreibgesch\xFCtzt.";
    else if (error == EBUSY)
        why = "Die Datei wird verwendet.";
    else if (why.empty())
        why = platform::FormatC("Fehler %d des Systems.", error);
    return FileDeletion::Failed;
}

void CAutostartListEditor::ShowDeleteFailed(const CAutostartItem& item, const std::string& why)
{
    // The reason follows after a blank line, or is left out when there is none.
    ShowError("Die Datei " + item.GetPath() + " konnte nicht gel\xF6scht werden" +
              (why.empty() ? std::string() : "\n\n" + why));
}

void CAutostartListEditor::Fill(const CAutostartList& items, const CSettings& settings)
{
    Fill(items, &settings);
}

void CAutostartListEditor::Fill(const CAutostartList& items)
{
    Fill(items, nullptr);
}

// Both public versions end here; null settings mean that no item is filtered out.
void CAutostartListEditor::Fill(const CAutostartList& items, const CSettings* settings)
{
    m_arrItems.clear();
    if (!m_pView)
        return;
    platform::DialogView& view = *m_pView;
    view.InsertColumn(m_ids.list, 0, platform::ProgramString(kTextEntryColumn), 180);
    view.InsertColumn(m_ids.list, 1, platform::ProgramString(kTextProgramColumn), 250);
    view.InsertColumn(m_ids.list, 2, platform::ProgramString(kTextTypeColumn), 250);
    for (const auto& item : items)
    {
        if (settings && settings->IsAutostartIgnored(item->GetName()))
            continue;
        const int type = item->GetType();
        // Counted from the items kept so far, not from the loop, so that ignored ones leave no
        // gap: with A, B ignored and C, the rows are A at 0 and C at 1.
        const int row = static_cast<int>(m_arrItems.size());
        // Column 0 comes first and carries the picture; the other two cells pass -1 for it.
        // SetRowData comes after it, once the row has its first cell.
        SetListCellText(item->GetName(), view, m_ids.list, row, 0,
                        IsFolderType(type) ? kImageFolder : kImageRegistry);
        view.SetRowData(m_ids.list, row, type);
        SetListCellText(item->GetPath(), view, m_ids.list, row, 1, -1);
        SetListCellText(SourceText(type), view, m_ids.list, row, 2, -1);
        m_arrItems.push_back(
            std::make_unique<CAutostartItem>(item->GetName(), item->GetPath(), type));
    }
    // Nothing is selected yet. Enabled and visible are separate: the selection decides the first,
    // the expert mode the second.
    view.EnableItem(m_ids.deleteFile, false);
    view.EnableItem(m_ids.deleteValue, false);
    ShowDeleteButtons(false);
}

void CAutostartListEditor::ShowDeleteButtons(bool show)
{
    if (!m_pView)
        return;
    m_pView->ShowItem(m_ids.deleteFile, show);
    m_pView->ShowItem(m_ids.deleteValue, show);
}

bool CAutostartListEditor::OnControl(const platform::ControlEvent& event)
{
    using platform::ControlAction;
    if (event.id == m_ids.list)
    {
        // Events of the list are consumed whatever their action, but only clicks change the
        // buttons.
        if (event.action == ControlAction::Click || event.action == ControlAction::RightClick)
            UpdateDeleteButtons();
        return true;
    }
    if (event.action != ControlAction::Click)
        return false;
    if (event.id == m_ids.deleteFile)
        OnDeleteFile();
    else if (event.id == m_ids.deleteValue)
        OnDeleteRegistryValue();
    else
        return false;
    return true;
}

const CAutostartItem* CAutostartListEditor::SelectedItem(int& row) const
{
    // Without a view or a selection row becomes -1. The check against the size keeps a row without
    // an item from reading past the end.
    row = m_pView ? m_pView->GetSelectedRow(m_ids.list) : -1;
    if (row < 0 || row >= static_cast<int>(m_arrItems.size()))
        return nullptr;
    return m_arrItems[static_cast<size_t>(row)].get();
}

void CAutostartListEditor::RemoveRow(int row)
{
    // Needs a view and a row from a successful SelectedItem. The erase destroys the item, so
    // pointers to it are invalid afterwards, and later items move up by one like their rows.
    m_pView->DeleteRow(m_ids.list, row);
    m_arrItems.erase(m_arrItems.begin() + row);
}

void CAutostartListEditor::UpdateDeleteButtons()
{
    int row;
    const CAutostartItem* item = SelectedItem(row);
    // With no item selected the buttons keep their state.
    if (!item)
        return;
    // Exactly one of the two buttons is enabled, as an item is either a file or a registry value.
    const bool folder = IsFolderType(item->GetType());
    m_pView->EnableItem(m_ids.deleteFile, folder);
    m_pView->EnableItem(m_ids.deleteValue, !folder);
}

void CAutostartListEditor::OnDeleteFile()
{
    int row;
    const CAutostartItem* item = SelectedItem(row);
    // The type is checked again here, so the method does not depend on the state of the button.
    if (!item || !IsFolderType(item->GetType()))
        return;
    if (!AskYes("Wollen Sie die Datei " + item->GetPath() + " wirklich l\xF6schen ?"))
        return;
    std::string why;
    switch (DeleteItemFile(*item, why))
    {
    case FileDeletion::Deleted:
        RemoveRow(row);
        break;
    case FileDeletion::Missing: // gone already: nothing to do
        break;
    case FileDeletion::Failed:
        ShowDeleteFailed(*item, why);
        break;
    }
}

void CAutostartListEditor::OnDeleteRegistryValue()
{
    int row;
    const CAutostartItem* item = SelectedItem(row);
    platform::RegRoot root;
    std::string key;
    // Folder types stop here, since they have no source key.
    if (!item || !CAutostartItem::GetSourceKey(item->GetType(), root, key))
        return;
    const std::string name = item->GetName();
    if (!AskYes("Achtung! \xC4nderungen in der Windows-Registry k\xF6nnen Ihr System ernsthaft "
                "sch\xE4"
                "digen.\n\nWollen Sie den Registry-Eintrag " +
                key + "\\" + name + " wirklich l\xF6schen?"))
        return;
    // The row goes only once the value is gone; after a failure it stays and the user can try
    // again.
    if (DeleteRegistryValue(root, key, name))
        RemoveRow(row);
    else
        ShowError("Eintrag " + key + "\\" + name + " konnte nicht gel\xF6scht werden");
}
