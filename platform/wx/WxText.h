#pragma once
#include <wx/string.h>

#include <string>

namespace platform
{
// The one crossing of texts between the program (Windows-1252 bytes) and the
// toolkit (Unicode).
wxString ToWx(const std::string& text);
std::string FromWx(const wxString& text);
} // namespace platform
