#pragma once
#include <string>
#include <vector>

class CSettings;

// What the dialer protection lets the program dial itself: the same
// decision its connection watch takes on a connection it finds, taken before
// the number reaches the line.
class CDialerProtectionCheck
{
  public:
    // Whether `entry` with its number (area code and local number joined)
    // may be dialled. The product's own entries always may; with the
    // protection off, or its connection watch at a level that hangs nothing
    // up, every entry may; an allowed entry (same name, same digits) or an
    // allowed number may; at level 2 any other whose number is no dialer
    // number may; at level 3 nothing else.
    static bool AllowsDial(const CSettings& settings, bool protectionOn, const std::string& entry,
                           const std::string& number);
    static bool IsAllowedConnection(const CSettings& settings, const std::string& entry,
                                    const std::string& number);
    // "00" or one of the prefixes (the part of each line before its last
    // comma) at the start of the digits or behind a call-by-call prefix.
    static bool IsDialerNumber(const std::vector<std::string>& prefixLines,
                               const std::string& number);
};
