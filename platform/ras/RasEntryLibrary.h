#pragma once
#include <string>

namespace platform
{
// The libraries that phonebook entries name (custom-dial, AutoDial). A
// library is loaded once and stays loaded for the life of the process: it
// may have left dial notices or threads that point into it.
class RasEntryLibrary
{
  public:
    // The function `name` of the library at the stored path (Windows
    // separators allowed); nullptr when the path is not absolute, the library
    // cannot be loaded or lacks the function.
    static void* Function(const std::string& storedPath, const char* name);
};
} // namespace platform
