#pragma once
#include "settings/AutostartItem.h"

#include <map>
#include <string>

// What the dialer warnings reach of the main window: the known lists of its
// phonebook and autostart watches and its allow-once list. The warnings find
// it as the application's main window (Main), which is there from the main
// window's initialisation to its end; without one they skip the step.
class CDialerWatchHost
{
  public:
    virtual ~CDialerWatchHost() = default;

    // The entries a warning showed (name to number) become known as far as
    // the phonebook still holds them with that number; nothing else.
    virtual void TakeCurrentRasEntries(const std::map<std::string, std::string>& shown) = 0;
    // The items a warning showed become known as far as they are still there.
    virtual void TakeCurrentAutostart(const CAutostartList& shown) = 0;
    // The next connection of that entry that dials that number and is not
    // otherwise allowed passes once.
    virtual void AllowOnce(const std::string& entry, const std::string& number) = 0;

    static CDialerWatchHost* Main();
    static void SetMain(CDialerWatchHost* host);
};
