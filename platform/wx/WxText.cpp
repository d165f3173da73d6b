/*
 * Converts texts in two steps, with UTF-8 between the program's Windows-1252 bytes and wxString.
 */
#include "platform/wx/WxText.h"

#include "platform/base/Text.h"

namespace platform
{
wxString ToWx(const std::string& text)
{
    return wxString::FromUTF8(platform::Cp1252ToUtf8(text));
}

std::string FromWx(const wxString& text)
{
    return platform::Utf8ToCp1252(text.utf8_string());
}
} // namespace platform
