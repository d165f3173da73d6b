#pragma once
#include <string>

class CSettings;

// The connection watch's allowed entries ("ValidRasEntries") as the dial-up
// dialogs extend them: an entry the user hands to the program is allowed.
class CAllowedRasEntries
{
  public:
    // Rewrites the item from the entries in memory plus this one, unless one
    // of them has exactly this name and number; stored and parsed at once.
    static void Add(CSettings& settings, const std::string& entry, const std::string& number);
    // The entry with its number becomes known to the phonebook watch of the
    // main window, so that it does not report the program's own change.
    static void MakeKnown(const std::string& entry, const std::string& number);
};
