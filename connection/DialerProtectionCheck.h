#pragma once
#include <string>
#include <vector>

class CSettings;
class CUT_RAS;

// The number of a phonebook entry as the dial-up library dials it: area
// code and local number, each whole. Not readable: the entry could not be
// read, or a value is longer than the library's buffers, which never dial
// it as it stands.
struct CEntryNumber
{
    std::string area;
    std::string local;
    bool readable = true;

    // Area code and local number joined, the form the protected lists keep.
    std::string Joined() const { return area + local; }
    // What goes to the line: a trunk "0" before an area code without one.
    std::string Dialled() const;
};

// The dialer protection's tests of a number and an entry: what the program
// may dial itself, and what its connection watch and phonebook watch find
// suspicious in the connections and entries of other programs.
class CDialerProtectionCheck
{
  public:
    // Reads the entry's number with the dial-up library's own buffers. False
    // when the entry cannot be read: the number is then empty and not readable.
    static bool ReadEntryNumber(CUT_RAS& ras, const std::string& entry, CEntryNumber& number);
    // The dial prefix of a dial string: the dial modifiers "i" and "m" are
    // no digits of the line.
    static std::string DialPrefixOf(const std::string& dialString);

    // Whether `entry` with its number may be dialled. The product's own
    // entries always may; with the protection off, or its connection watch
    // at a level that hangs nothing up, every entry may; an allowed entry
    // (same name, same digits) or an allowed number may; at level 2 any
    // other whose number is no dialer number may; at level 3 nothing else.
    static bool AllowsDial(const CSettings& settings, bool protectionOn, const std::string& entry,
                           const CEntryNumber& number);
    static bool IsAllowedConnection(const CSettings& settings, const std::string& entry,
                                    const std::string& number);
    // Whether the number is suspicious as it reaches the line behind the
    // dial prefix: any number the exchange may take for it (CDialString)
    // that begins with "00" or with one of the prefixes (the digits of each
    // line before its last comma; a line without digits counts for
    // nothing). A number that does not fit or cannot be read is suspicious.
    static bool IsDialerNumber(const std::vector<std::string>& prefixLines,
                               const std::string& dialPrefix, const CEntryNumber& number);
    // Whether a prefix line names a prefix at all.
    static bool IsUsablePrefixLine(const std::string& line);
};
