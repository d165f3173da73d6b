#pragma once
#include "platform/loop/DialogView.h"

#include <wx/bitmap.h>
#include <wx/event.h>

#include <map>
#include <set>

class wxTopLevelWindow;
class wxTreeCtrl;
class wxTreeItemId;

namespace platform
{
// The dialog view over the controls of a window (a dialog, a page's panel),
// found by their numbers below it; texts cross through WxText. With a
// handler, the events of those controls go to it before the window's own
// handlers see them: an unhandled click on kIdOk or kIdCancel ends the dialog
// with that code, and for a dialog a close from the title bar or Escape is a
// click on kIdCancel and F1 a help event.
//
// The view lives as long as its window or shorter (a member of the window's
// class is right).
class WxDialogView : public wxEvtHandler, public DialogView
{
  public:
    explicit WxDialogView(wxWindow* root, DialogHandler* handler = nullptr);
    ~WxDialogView() override;
    WxDialogView(const WxDialogView&) = delete;
    WxDialogView& operator=(const WxDialogView&) = delete;

    void SetHandler(DialogHandler* handler);
    wxWindow* GetRoot() const { return m_root; }
    // Whether the logic of a view of that top-level window is handling one
    // of its controls' events now (a question it asks is open, say).
    static bool IsHandling(const wxWindow* topLevel);
    // The picture beside a popup menu's command.
    void SetMenuPicture(int command, const wxBitmap& picture);

    // ---- every control ----
    void SetItemText(int id, const std::string& text) override;
    std::string GetItemText(int id) const override;
    void EnableItem(int id, bool enable) override;
    bool IsItemEnabled(int id) const override;
    void ShowItem(int id, bool show) override;
    bool IsItemShown(int id) const override;
    void SetFocus(int id) override;
    void SetToolTip(int id, const std::string& text) override;
    void SetCheck(int id, bool checked) override;
    bool IsChecked(int id) const override;
    void SetDefaultButton(int id) override;
    void SetLinkAddress(int id, const std::string& url) override;

    // ---- the window ----
    void SetCaption(const std::string& text) override;
    void SetWaitCursor(bool wait) override;
    void BringToFront() override;
    void EndDialog(int code) override;
    int PopupRowMenu(int id, int row, const std::vector<MenuEntry>& entries) override;

    // ---- lists ----
    int InsertRow(int id, int row, const std::vector<std::string>& cells, int image) override;
    void DeleteRow(int id, int row) override;
    void DeleteAllRows(int id) override;
    int GetRowCount(int id) const override;
    void SetRowText(int id, int row, int column, const std::string& text) override;
    std::string GetRowText(int id, int row, int column) const override;
    void SetRowData(int id, int row, int64_t data) override;
    int64_t GetRowData(int id, int row) const override;
    void SetRowKey(int id, int row, const std::string& key) override;
    std::string GetRowKey(int id, int row) const override;
    int GetSelectedRow(int id) const override;
    std::vector<int> GetSelectedRows(int id) const override;
    void SelectRow(int id, int row) override;
    void EnsureRowVisible(int id, int row) override;

    // ---- list views ----
    void InsertColumn(int id, int column, const std::string& heading, int width,
                      ColumnAlign align) override;
    int GetColumnWidth(int id, int column) const override;
    void SetColumnWidth(int id, int column, int width) override;
    int GetTextWidth(int id, const std::string& text) const override;
    void SetRowImage(int id, int row, int image) override;
    int GetRowImage(int id, int row) const override;
    void SetRowChecked(int id, int row, bool checked) override;
    bool IsRowChecked(int id, int row) const override;
    void SetRowColours(int id, int row, std::optional<Rgb> text,
                       std::optional<Rgb> background) override;
    void SetRowTip(int id, int row, const std::string& tip) override;

    // ---- tree ----
    TreeItem InsertTreeItem(int id, TreeItem parent, TreeItem after, const std::string& text,
                            int64_t data) override;
    void DeleteTreeItem(int id, TreeItem item) override;
    void DeleteAllTreeItems(int id) override;
    std::string GetTreeItemText(int id, TreeItem item) const override;
    int64_t GetTreeItemData(int id, TreeItem item) const override;
    TreeItem GetSelectedTreeItem(int id) const override;
    void SelectTreeItem(int id, TreeItem item) override;
    void ExpandTreeItem(int id, TreeItem item, bool expand) override;

    // ---- spin controls, date and time pickers, progress bars ----
    void SetSpinRange(int id, int low, int high) override;
    void SetSpinPos(int id, int pos) override;
    int GetSpinPos(int id) const override;
    void SetDateTime(int id, double value) override;
    double GetDateTime(int id) const override;
    void SetProgressRange(int id, int range) override;
    void SetProgressPos(int id, int pos) override;
    int GetProgressPos(int id) const override;

  private:
    // Changes the logic makes report nothing to it.
    class Quiet;

    wxWindow* Control(int id) const;
    template <class T> T* Find(int id) const { return dynamic_cast<T*>(Control(id)); }
    wxTopLevelWindow* TopLevel() const;
    bool Forward(int id, ControlAction action, int row = -1);
    // Whether the tree holds the handle (from this view, not deleted since).
    bool Knows(int id, TreeItem item) const;
    void Forget(int id, wxTreeCtrl* tree, const wxTreeItemId& item);

    void OnButton(wxCommandEvent& event);
    void OnCommand(wxCommandEvent& event, ControlAction action);
    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnDestroy(wxWindowDestroyEvent& event);

    wxWindow* m_root;
    DialogHandler* m_handler = nullptr;
    bool m_pushed = false;
    int m_quiet = 0;
    bool m_busy = false;
    std::map<int, wxBitmap> m_menuPictures;
    std::map<int, std::set<TreeItem>> m_treeItems;
};
} // namespace platform
