#pragma once
#include <string>

namespace platform
{
class Window;
}

// Opens a page of the help in the user's browser, as the main window's
// "Hilfe" does; when the page is missing or no browser starts, a German
// message (owned by `owner`) says so and where the page is.
class CHelpTopicOpener
{
  public:
    static void Open(const std::string& installFolder, int topic, platform::Window* owner);

  private:
    // Whether the opener the help was handed to found a program for it.
    static bool OpenerFoundAProgram(int pid);
};
