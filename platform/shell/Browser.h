#pragma once
#include "platform/shell/ShellExport.h"
#include <string>

namespace platform
{
// Opening pages and files with the user's own programs (xdg-open), started
// as an argument list with the address or path as its one argument, never
// through a shell. Each answers whether xdg-open could be started; it is not
// waited for.

// An address from outside: only "http://" and "https://" addresses (the
// scheme in any case) with a host and without blanks or control characters.
PLATFORM_SHELL_API bool OpenWebAddress(const std::string& url);
// A file of this computer (the bill) by its full path; a relative path is
// taken from the current folder. False when it is no file.
PLATFORM_SHELL_API bool OpenLocalFile(const std::string& path);

// The help pages: one page "<topic>.html" per help topic in the folder, and
// the contents page "index.html", which stands in for a topic without a page.
// Empty when neither exists.
PLATFORM_SHELL_API std::string HelpPagePath(const std::string& helpFolder, int topic);
PLATFORM_SHELL_API bool OpenHelpTopic(const std::string& helpFolder, int topic);
// The same, giving the process id of xdg-open (0 when it could not be
// started), whose exit code tells whether it found a program for the page.
PLATFORM_SHELL_API int StartHelpTopic(const std::string& helpFolder, int topic);
} // namespace platform
