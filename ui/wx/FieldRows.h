#pragma once
#include <cstddef>
#include <string>

namespace platform
{
class DialogLayout;
}

// The labelled rows of the small dialogs, their labels in one column.
class CFieldRows
{
  public:
    explicit CFieldRows(platform::DialogLayout& layout) : m_layout(layout) {}
    // An edit that takes at most maxLength characters (0: any number).
    void Edit(const std::string& label, int id, size_t maxLength = 0);
    void Password(const std::string& label, int id, size_t maxLength);
    // A check box under the edits.
    void Check(int id, const std::string& text);
    // A date picker; its label has a number, as it is shown and hidden with it.
    void Date(int labelId, const std::string& label, int id);
    void DropDown(const std::string& label, int id);
    // A text the dialog fills in.
    void Text(const std::string& label, int id);

  private:
    void Label(int id, const std::string& text);

    platform::DialogLayout& m_layout;
};
