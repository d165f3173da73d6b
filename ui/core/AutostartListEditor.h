#pragma once
#include "platform/loop/DialogView.h"
#include "settings/AutostartItem.h"

#include <string>

class CSettings;

// The controls of an autostart list: the list view and its two delete buttons.
struct CAutostartListIds
{
    int list = 1202;
    int deleteFile = 1204;
    int deleteValue = 1203;
};

// The autostart items of the expert pages: one row per item (name, path or
// command, source), and, after a question, the deletion of a row's startup
// file or Run value. What is deleted is the listed item's own file or value,
// never one made from a row's text, and only in the place the item came
// from: a file directly in the startup folder of its type, a value of the
// Run key of its type.
class CAutostartListEditor
{
  public:
    static constexpr int kImageRegistry = 0;
    static constexpr int kImageFolder = 1;

    explicit CAutostartListEditor(const CAutostartListIds& ids = {}) : m_ids(ids) {}

    void SetView(platform::DialogView* view) { m_pView = view; }

    // The columns and a row for each item not ignored by the settings (a
    // copy of each); both buttons disabled and hidden.
    void Fill(const CAutostartList& items, const CSettings& settings);
    // The same with a row for every item.
    void Fill(const CAutostartList& items);
    void ShowDeleteButtons(bool show);
    // True when the event belongs to the list or its buttons.
    bool OnControl(const platform::ControlEvent& event);
    // A row of a Run value makes "Registry-Eintrag löschen" usable, one of a
    // startup folder "Datei löschen".
    void UpdateDeleteButtons();
    void OnDeleteFile();
    void OnDeleteRegistryValue();

    // The source column's text: the Run key's full path, or the folder.
    static std::string SourceText(int type);
    static bool IsFolderType(int type) { return type == 6 || type == 7; }
    enum class FileDeletion
    {
        Deleted,
        Missing, // nothing of that name is there (any more)
        Failed   // `why` says why, in German
    };
    // The one rule both lists delete a startup file by: the directory entry
    // of the item's own name in its own folder, whatever it is (a link that
    // loops or leads nowhere is deleted itself); a folder, or a path
    // outside the startup folder, is not.
    static FileDeletion DeleteItemFile(const CAutostartItem& item, std::string& why);
    // "Die Datei %s konnte nicht gelöscht werden", with the reason after it.
    static void ShowDeleteFailed(const CAutostartItem& item, const std::string& why);

    // The item of the selected row, and its row; nullptr when none.
    const CAutostartItem* SelectedItem(int& row) const;
    void RemoveRow(int row);

  private:
    void Fill(const CAutostartList& items, const CSettings* settings);

    CAutostartListIds m_ids;
    platform::DialogView* m_pView = nullptr;
    // the listed items, row by row
    CAutostartList m_arrItems;
};
