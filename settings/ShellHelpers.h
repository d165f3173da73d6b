#pragma once
#include "platform/registry/Registry.h"

namespace platform
{
class DialogView;
}

#include <string>

// The result of CreateShellLink on failure (0 is success).
constexpr long kShellLinkFailed = -2147467259L;

// Writes the shortcut `linkFile` that starts `target` with `arguments`
// (a ".lnk" file is kept as a desktop entry beside it); 0 or kShellLinkFailed.
long CreateShellLink(const std::string& target, const std::string& linkFile,
                     const std::string& description, const std::string& arguments);
// The user's and the all-users' shell folder of that name; empty when unknown.
std::string GetUserShellFolder(const std::string& name);
std::string GetCommonShellFolder(const std::string& name);
// Deletes one value; true on success.
bool DeleteRegistryValue(platform::RegRoot root, const std::string& subkey,
                         const std::string& name);
// The ASCII digits of the text, in their order.
std::string KeepDigits(const std::string& text);
// Splits at the last comma; without a comma `first` is the whole text and
// `second` stays as it was.
void SplitAtLastComma(const std::string& text, std::string& first, std::string& second);
// Writes one cell of a list view, the text cut to 511 characters: column 0
// inserts a new row at `row` with the image, another column sets that row's
// text. A column narrower than the text (plus 24 pixels) is widened to it.
void SetListCellText(const std::string& text, platform::DialogView& view, int listId, int row,
                     int column, int image);
