/*
 * Thin wrappers over the platform layer for shortcuts, shell folders, registry deletion and list
 * cells, together with two plain text helpers. The functions share no state of their own.
 */
#include "settings/ShellHelpers.h"

#include "platform/loop/DialogView.h"
#include "platform/shell/Shell.h"

long CreateShellLink(const std::string& target, const std::string& linkFile,
                     const std::string& description, const std::string& arguments)
{
    // CreateShortcut takes the link file first and the arguments before the description, unlike
    // this function's own order; all four are strings, so a swap would still compile.
    return platform::CreateShortcut(linkFile, target, arguments, description) ? 0
                                                                              : kShellLinkFailed;
}

std::string GetUserShellFolder(const std::string& name)
{
    return platform::UserShellFolder(name);
}

std::string GetCommonShellFolder(const std::string& name)
{
    return platform::CommonShellFolder(name);
}

bool DeleteRegistryValue(platform::RegRoot root, const std::string& subkey, const std::string& name)
{
    return platform::Registry::DeleteValue(root, subkey, name) == platform::RegResult::Success;
}

std::string KeepDigits(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9')
            out += c;
    return out;
}

void SplitAtLastComma(const std::string& text, std::string& first, std::string& second)
{
    // Windows-1252 has no multibyte characters, so the last comma byte is the last comma
    const size_t comma = text.rfind(',');
    if (comma == std::string::npos)
    {
        first = text;
        return;
    }
    // Both parts are cut out before either output is assigned, since `first` or `second` may be
    // the same string as `text`.
    std::string before = text.substr(0, comma);
    std::string after = text.substr(comma + 1);
    first = std::move(before);
    second = std::move(after);
}

void SetListCellText(const std::string& text, platform::DialogView& view, int listId, int row,
                     int column, int image)
{
    const std::string cell = text.substr(0, 511);
    if (column == 0)
        view.InsertRow(listId, row, {cell}, image);
    else
        view.SetRowText(listId, row, column, cell);
    // Measured on the cut text, so what is dropped past 511 characters does not widen the column.
    const int width = view.GetTextWidth(listId, cell) + 24;
    if (view.GetColumnWidth(listId, column) < width)
        view.SetColumnWidth(listId, column, width);
}
