/*
 * Reads phone numbers from the dial-up service and judges whether they may be dialled or may stand
 * on a line. The Read methods fill a CEntryNumber from an entry or a live connection and mark it
 * unreadable when a value did not arrive whole. The number tests rest on SuspiciousReadings, which
 * expands a number into the forms the exchange may take and keeps those with a suspicious
 * beginning. AllowsDial settles a dial beforehand, while IsAllowedLine compares a standing line
 * with its stored entry. Nothing is kept between calls.
 */
#include "connection/DialerProtectionCheck.h"

#include "rasdial/DialString.h"
#include "rasdial/RasEntry.h"
#include "rasdial/UT_RAS.h"
#include "settings/Settings.h"
#include "settings/ShellHelpers.h"

#include <algorithm>
#include <cstring>

namespace
{
// The buffers the dial-up library dials an entry's number from.
constexpr size_t kLocalBuffer = 128;
// The last byte is for the terminating zero, so an area code has at most nine characters;
// ReadStoredNumber applies the same bound to the longer fields of its record.
constexpr size_t kAreaBuffer = 10;
// The entry option "dial with country and area code".
constexpr uint32_t kDialsAreaCode = 1;

std::string PrefixDigits(const std::string& line)
{
    std::string prefix = line, description;
    SplitAtLastComma(line, prefix, description);
    return KeepDigits(prefix);
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // A text shorter than the prefix compares unequal, while an empty prefix would match every
    // text, which is why prefix lines without digits are dropped before they get here.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The numbers the exchange may take for `number` behind `dialPrefix` that
// begin with "00" or with one of the prefixes; false when the number cannot
// be read.
bool SuspiciousReadings(const std::vector<std::string>& prefixLines, const std::string& dialPrefix,
                        const CEntryNumber& number, std::vector<std::string>& suspicious)
{
    suspicious.clear();
    std::vector<std::string> numbers;
    if (!number.readable || !CDialString::OnTheLine(dialPrefix, number.Dialled(), numbers))
        return false;
    std::vector<std::string> prefixes = {"00"};
    for (const std::string& line : prefixLines)
        if (CDialerProtectionCheck::IsUsablePrefixLine(line))
            prefixes.push_back(PrefixDigits(line));
    for (const std::string& n : numbers)
        for (const std::string& prefix : prefixes)
            if (StartsWith(n, prefix))
            {
                suspicious.push_back(n);
                break;
            }
    return true;
}
} // namespace

std::string CEntryNumber::Dialled() const
{
    if (!dialsArea || area.empty())
        return local;
    // Area "89" and local "1234" give "0891234"; area "089" already has its zero and gives the
    // same.
    return (area[0] != '0' ? "0" : "") + area + local;
}

bool CDialerProtectionCheck::ReadEntryNumber(CUT_RAS& ras, const std::string& entry,
                                             CEntryNumber& number)
{
    number = CEntryNumber();
    // Filled without a terminating zero, so that a value that was not
    // copied is told from an empty one.
    char local[kLocalBuffer], area[kAreaBuffer];
    std::memset(local, 1, sizeof local);
    std::memset(area, 1, sizeof area);
    if (ras.GetEntryPhoneNumber(entry.c_str(), local, sizeof local, area, sizeof area) != 0)
    {
        number.readable = false;
        return false;
    }
    const bool localFits = std::memchr(local, 0, sizeof local) != nullptr;
    const bool areaFits = std::memchr(area, 0, sizeof area) != nullptr;
    if (localFits)
        number.local = local;
    if (areaFits)
        number.area = area;
    // One value that did not fit makes the whole number unreadable, yet the call still returns
    // true because the entry itself could be read.
    number.readable = localFits && areaFits;
    return true;
}

bool CDialerProtectionCheck::ReadStoredNumber(CUT_RAS& ras, const std::string& entry,
                                              CEntryNumber& number)
{
    number = CEntryNumber();
    DvRasEntry record;
    std::memset(&record, 0, sizeof record);
    record.size = DVRAS_SIZE_ENTRY;
    uint32_t size = sizeof record;
    if (ras.GetEntryProperties(entry.c_str(), &record, &size) != 0)
    {
        number.readable = false;
        return false;
    }
    number.area.assign(record.areaCode, strnlen(record.areaCode, sizeof record.areaCode));
    number.local.assign(record.localNumber, strnlen(record.localNumber, sizeof record.localNumber));
    number.dialsArea = (record.options & kDialsAreaCode) != 0;
    // Strictly smaller, to leave room for the zero: 127 characters of local number pass and 128 do
    // not.
    number.readable = number.local.size() < kLocalBuffer && number.area.size() < kAreaBuffer;
    return true;
}

bool CDialerProtectionCheck::ReadLineNumber(CUT_RAS& ras, DvRasConn connection,
                                            CEntryNumber& number)
{
    number = CEntryNumber();
    // The line reports one complete number, so Dialled must return it as it stands and put no area
    // code or zero before it.
    number.dialsArea = false;
    // One more than the status holds: a number that fills it may have been cut.
    char text[DVRAS_MAX_PHONE_NUMBER + 2];
    const int rc = ras.GetConnectionPhoneNumber(connection, text, sizeof text);
    // Only a vanished line gives false; any other error returns true with an unreadable number, so
    // the caller can tell a closed line from one whose number is unknown.
    if (rc == RASR_NO_HANDLE)
        return false;
    number.readable = rc == RASR_SUCCESS && std::strlen(text) < DVRAS_MAX_PHONE_NUMBER;
    if (rc == RASR_SUCCESS)
        number.local = text;
    return true;
}

std::string CDialerProtectionCheck::DialPrefixOf(const std::string& dialString)
{
    std::string prefix;
    for (char c : dialString)
        if (c != 'i' && c != 'I' && c != 'm' && c != 'M')
            prefix += c;
    return prefix;
}

bool CDialerProtectionCheck::IsUsablePrefixLine(const std::string& line)
{
    return !PrefixDigits(line).empty();
}

bool CDialerProtectionCheck::IsDialerNumber(const std::vector<std::string>& prefixLines,
                                            const std::string& dialPrefix,
                                            const CEntryNumber& number)
{
    std::vector<std::string> suspicious;
    // A number whose readings cannot be worked out counts as a dialer number, just like one with a
    // suspicious reading.
    return !SuspiciousReadings(prefixLines, dialPrefix, number, suspicious) || !suspicious.empty();
}

bool CDialerProtectionCheck::ReachesOnlyTheAllowed(const std::vector<std::string>& prefixLines,
                                                   const std::string& dialPrefix,
                                                   const CEntryNumber& dialled,
                                                   const std::string& allowed)
{
    std::vector<std::string> reached;
    if (!SuspiciousReadings(prefixLines, dialPrefix, dialled, reached))
        return false;
    if (reached.empty())
        return true;
    // the allowed number as the dial goes out: an allowed entry holds its
    // area code without the trunk "0" the line puts before it
    CEntryNumber own;
    own.dialsArea = false;
    // With allowed "891234" and a dial of "0891234" the digits differ by the leading zero alone,
    // so the allowed number is compared as "0891234"; in every other case it stays as written.
    own.local =
        KeepDigits(dialled.Dialled()) == "0" + KeepDigits(allowed) ? "0" + allowed : allowed;
    std::vector<std::string> ofAllowed;
    if (!SuspiciousReadings(prefixLines, dialPrefix, own, ofAllowed))
        return false;
    // Each suspicious reading of the dial must also come from the allowed number behind the same
    // dial prefix. One extra reading refuses the dial, even if all the others match.
    for (const std::string& n : reached)
        if (std::find(ofAllowed.begin(), ofAllowed.end(), n) == ofAllowed.end())
            return false;
    return true;
}

bool CDialerProtectionCheck::IsAllowedConnection(const CSettings& settings,
                                                 const std::string& entry,
                                                 const CEntryNumber& number)
{
    const std::string digits = KeepDigits(number.Joined());
    // the program dials such an entry without a dial prefix
    auto allows = [&](const std::string& allowed)
    {
        // Equal digits alone do not settle it, since characters that KeepDigits drops, such as a
        // break, can change what the exchange takes for the number.
        return KeepDigits(allowed) == digits &&
               ReachesOnlyTheAllowed(settings.GetDialerPreselection(), "", number, allowed);
    };
    for (const auto& item : settings.GetValidRasEntries())
        if (item->GetName() == entry && allows(item->GetNumber()))
            return true;
    for (const auto& item : settings.GetValidRasNumbers())
        if (allows(item->GetNumber()))
            return true;
    return false;
}

bool CDialerProtectionCheck::IsAllowedLine(const CSettings& settings, const std::string& dialPrefix,
                                           const std::string& entry, const CEntryNumber& stored,
                                           const CEntryNumber& line)
{
    if (!line.readable)
        return false;
    const std::string dialled = KeepDigits(line.local);
    // the entry dialled the number it stores, not one of the dial's own
    const bool ownNumber = stored.readable && KeepDigits(stored.Dialled()) == dialled;
    // An entry with area "89" and local "1234" dials "0891234", while the allowed lists keep
    // "891234". The joined form lets the two meet, but only when the line dialled the stored
    // number.
    const std::string joined = KeepDigits(stored.Joined());
    auto matches = [&](const std::string& allowed)
    {
        const std::string digits = KeepDigits(allowed);
        return (digits == dialled || (ownNumber && digits == joined)) &&
               ReachesOnlyTheAllowed(settings.GetDialerPreselection(), dialPrefix, line, allowed);
    };
    for (const auto& item : settings.GetValidRasEntries())
        if (item->GetName() == entry && matches(item->GetNumber()))
            return true;
    for (const auto& item : settings.GetValidRasNumbers())
        if (matches(item->GetNumber()))
            return true;
    return false;
}

bool CDialerProtectionCheck::AllowsDial(const CSettings& settings, bool protectionOn,
                                        const std::string& entry, const CEntryNumber& number)
{
    if (entry == kProductEntryName || entry == "Dalvano")
        return true;
    const int level = settings.GetConnectionWatch();
    // the watch hangs up only at levels 2 and 3
    if (!protectionOn || (level != 2 && level != 3))
        return true;
    // An unreadable number skips the allowed lists and then fails the level 2 test as well,
    // because IsDialerNumber reports it as suspicious; at level 3 nothing is left to permit it.
    if (number.readable && IsAllowedConnection(settings, entry, number))
        return true;
    // the program dials such an entry without a dial prefix
    return level == 2 && !IsDialerNumber(settings.GetDialerPreselection(), "", number);
}
