#pragma once
#include "platform/ras/RasApi.h"

#include <string>
#include <vector>

class CSettings;
class CUT_RAS;

// The number of a phonebook entry: area code and local number, each whole.
// Not readable: the entry could not be read, or a value is longer than the
// dial-up library's buffers, which never dial it as it stands. The number
// a line dialled is one too: its local number alone.
struct CEntryNumber
{
    std::string area;
    std::string local;
    bool readable = true;
    // The area code goes to the line: always when the program dials an
    // entry, for other dials when the entry says so.
    bool dialsArea = true;

    // Area code and local number joined, the form the protected lists keep.
    std::string Joined() const { return area + local; }
    // What goes to the line: the area code when it is dialled, with a
    // trunk "0" before one without it, then the local number.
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
    // The entry's number as the service keeps it, whole, and whether a dial
    // of the service takes its area code; not readable as above.
    static bool ReadStoredNumber(CUT_RAS& ras, const std::string& entry, CEntryNumber& number);
    // The number a connection's line dialled (readable false when the
    // service cannot tell it whole). False when the line is gone.
    static bool ReadLineNumber(CUT_RAS& ras, DvRasConn connection, CEntryNumber& number);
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
    // Whether an allowed entry (same name, same digits) or an allowed number
    // lets the program dial the entry's number.
    static bool IsAllowedConnection(const CSettings& settings, const std::string& entry,
                                    const CEntryNumber& number);
    // Whether a line of the entry may stand by the allowed entries and
    // numbers: an allowed number must be the one the line dialled, or the
    // entry's stored number while the line dialled just that; either way
    // the line reaches nothing suspicious the allowed number does not.
    static bool IsAllowedLine(const CSettings& settings, const std::string& dialPrefix,
                              const std::string& entry, const CEntryNumber& stored,
                              const CEntryNumber& line);
    // Whether a dial of `dialled`, whose digits are those of `allowed`, is
    // that number and no other: behind a break or a code the exchange may
    // take what follows for a number of its own, and every such reading the
    // number test finds suspicious must be one that `allowed`, dialled as
    // it is written, gives as well. A dial that cannot be read is no
    // allowed number.
    static bool ReachesOnlyTheAllowed(const std::vector<std::string>& prefixLines,
                                      const std::string& dialPrefix, const CEntryNumber& dialled,
                                      const std::string& allowed);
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
