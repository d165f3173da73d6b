#pragma once
#include "platform/loop/DialogView.h"
#include "platform/loop/LoopExport.h"

#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace platform
{
// The dialog view of the tests: every control lives in memory, made on first
// use, and the test plays the user (Click, Type, Pick ...), whose events reach
// the handler as the window's would. What the window knows from its layout
// (a sorted list box, a spin's buddy edit, a group of radio buttons) the test
// declares.
class PLATFORM_LOOP_API HeadlessDialogView : public DialogView
{
  public:
    explicit HeadlessDialogView(DialogHandler* handler = nullptr);
    ~HeadlessDialogView() override;
    void SetHandler(DialogHandler* handler) { m_handler = handler; }

    // ---- the layout ----
    void SetSorted(int id);
    void SetBuddy(int spinId, int editId);
    void SetRadioGroup(std::initializer_list<int> ids);
    // A picker is a date picker unless declared a time picker.
    void SetTimePicker(int id);

    // ---- the user; each answers whether the handler took the event ----
    // A check box toggles, a radio button is checked; then the click. An
    // unhandled click on kIdOk or kIdCancel ends the dialog with it.
    bool Click(int id);
    // Selects the row (when there is one), then the event with the row.
    bool ClickRow(int id, int row);
    bool RightClickRow(int id, int row);
    bool DoubleClickRow(int id, int row);
    // A row of a list picked: selected, then a selection change.
    bool Pick(int id, int row);
    bool PickTreeItem(int id, TreeItem item);
    bool Type(int id, const std::string& text);
    bool CheckRow(int id, int row, bool checked);
    // The spin's arrows, steps up (negative: down), moving the buddy's number.
    bool Spin(int spinId, int steps);
    // F1 with the focus on the control (0: none).
    bool PressHelp(int focusId = 0);
    // The commands the coming popup menus answer, in order; 0 when none is left.
    void ScriptMenus(std::initializer_list<int> commands);

    // ---- what the logic did ----
    bool Has(int id) const { return m_controls.count(id) != 0; }
    std::string GetToolTip(int id) const;
    std::string GetLinkAddress(int id) const;
    std::string GetCaption() const { return m_caption; }
    bool HasWaitCursor() const { return m_waitCursor; }
    int GetFocus() const { return m_focus; }
    int GetDefaultButton() const { return m_defaultButton; }
    int BroughtToFront() const { return m_fronts; }
    bool IsEnded() const { return m_ended; }
    int GetEndCode() const { return m_endCode; }
    struct ShownMenu
    {
        int id;
        int row;
        std::vector<MenuEntry> entries;
    };
    const std::vector<ShownMenu>& MenusShown() const { return m_menus; }
    std::vector<TreeItem> GetTreeChildren(int id, TreeItem parent) const;
    std::string GetColumnHeading(int id, int column) const;
    std::optional<Rgb> GetRowTextColour(int id, int row) const;
    std::optional<Rgb> GetRowBackground(int id, int row) const;
    std::string GetRowTip(int id, int row) const;
    int GetSpinLow(int id) const;
    int GetSpinHigh(int id) const;
    int GetProgressRange(int id) const;

    // ---- DialogView ----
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

    void SetCaption(const std::string& text) override;
    void SetWaitCursor(bool wait) override;
    void BringToFront() override;
    void EndDialog(int code) override;
    int PopupRowMenu(int id, int row, const std::vector<MenuEntry>& entries) override;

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

    TreeItem InsertTreeItem(int id, TreeItem parent, TreeItem after, const std::string& text,
                            int64_t data) override;
    void DeleteTreeItem(int id, TreeItem item) override;
    void DeleteAllTreeItems(int id) override;
    std::string GetTreeItemText(int id, TreeItem item) const override;
    int64_t GetTreeItemData(int id, TreeItem item) const override;
    TreeItem GetSelectedTreeItem(int id) const override;
    void SelectTreeItem(int id, TreeItem item) override;
    void ExpandTreeItem(int id, TreeItem item, bool expand) override;

    void SetSpinRange(int id, int low, int high) override;
    void SetSpinPos(int id, int pos) override;
    int GetSpinPos(int id) const override;

    void SetDateTime(int id, double value) override;
    double GetDateTime(int id) const override;

    void SetProgressRange(int id, int range) override;
    void SetProgressPos(int id, int pos) override;
    int GetProgressPos(int id) const override;

    // A headless character is 7 pixels wide, as the tests need some width.
    static constexpr int kCharWidth = 7;

  private:
    struct Row
    {
        std::vector<std::string> cells;
        int image = -1;
        int64_t data = 0;
        std::string key;
        bool checked = false;
        bool selected = false;
        std::optional<Rgb> text;
        std::optional<Rgb> background;
        std::string tip;
    };
    struct Column
    {
        std::string heading;
        int width = 0;
    };
    struct TreeNode
    {
        TreeItem handle = 0;
        TreeItem parent = 0;
        std::string text;
        int64_t data = 0;
        bool expanded = false;
    };
    struct Control
    {
        std::string text;
        std::string tip;
        std::string link;
        bool enabled = true;
        bool shown = true;
        bool checked = false;
        bool sorted = false;
        bool timePicker = false;
        int radioGroup = -1;
        std::vector<Row> rows;
        std::vector<Column> columns;
        std::vector<TreeNode> tree;
        TreeItem selectedTree = 0;
        int buddy = 0;
        int spinLow = 0;
        int spinHigh = 100;
        double date = 0.0;
        int progressRange = 100;
        int progressPos = 0;
    };

    Control& At(int id) { return m_controls[id]; }
    const Control* Find(int id) const;
    const Row* FindRow(int id, int row) const;
    Row* FindRow(int id, int row);
    bool Send(int id, ControlAction action, int row = -1);
    int ClampSpin(const Control& spin, long long value) const;

    DialogHandler* m_handler;
    std::map<int, Control> m_controls;
    std::vector<std::vector<int>> m_radioGroups;
    std::string m_caption;
    bool m_waitCursor = false;
    int m_focus = 0;
    int m_defaultButton = 0;
    int m_fronts = 0;
    bool m_ended = false;
    int m_endCode = 0;
    std::deque<int> m_menuAnswers;
    std::vector<ShownMenu> m_menus;
    TreeItem m_nextTreeItem = 1;
};
} // namespace platform
