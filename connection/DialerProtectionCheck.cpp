#include "connection/DialerProtectionCheck.h"

#include "rasdial/RasEntry.h"
#include "rasdial/UT_RAS.h"
#include "settings/Settings.h"
#include "settings/ShellHelpers.h"

namespace
{
// The first occurrence counts: at the start, or behind "010xx" or "019xxxx".
bool SuspiciousAt(const std::string& digits, const std::string& prefix)
{
    const size_t position = digits.find(prefix);
    if (position == std::string::npos)
        return false;
    return position == 0 || CUT_RAS::CheckCallByCall(digits, static_cast<int>(position));
}
} // namespace

bool CDialerProtectionCheck::IsDialerNumber(const std::vector<std::string>& prefixLines,
                                            const std::string& number)
{
    const std::string digits = KeepDigits(number);
    if (SuspiciousAt(digits, "00"))
        return true;
    for (const std::string& line : prefixLines)
    {
        std::string prefix = line, description;
        SplitAtLastComma(line, prefix, description);
        if (SuspiciousAt(digits, KeepDigits(prefix)))
            return true;
    }
    return false;
}

bool CDialerProtectionCheck::IsAllowedConnection(const CSettings& settings,
                                                 const std::string& entry,
                                                 const std::string& number)
{
    const std::string digits = KeepDigits(number);
    for (const auto& item : settings.GetValidRasEntries())
        if (item->GetName() == entry && KeepDigits(item->GetNumber()) == digits)
            return true;
    for (const auto& item : settings.GetValidRasNumbers())
        if (KeepDigits(item->GetNumber()) == digits)
            return true;
    return false;
}

bool CDialerProtectionCheck::AllowsDial(const CSettings& settings, bool protectionOn,
                                        const std::string& entry, const std::string& number)
{
    if (entry == kProductEntryName || entry == "Dalvano")
        return true;
    const int level = settings.GetConnectionWatch();
    // the watch hangs up only at levels 2 and 3
    if (!protectionOn || (level != 2 && level != 3))
        return true;
    if (IsAllowedConnection(settings, entry, number))
        return true;
    return level == 2 && !IsDialerNumber(settings.GetDialerPreselection(), number);
}
