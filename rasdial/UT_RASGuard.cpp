/*
 * Decides whether a dial string may go out by refusing digits that match a list of barred
 * prefixes. Prefix and number come in separately: the prefix's pieces are searched at every
 * offset, then the numbers that both make together on the line are tested at their start. A string
 * that CDialString cannot take apart is refused too.
 */
#include "rasdial/DialString.h"
#include "rasdial/NumberGuard.h"
#include "rasdial/UT_RAS.h"

#include <string>
#include <vector>

namespace
{
// Premium-rate and similar services that are never dialled.
constexpr const char* kPremiumPrefixes[] = {"0190", "0900", "0137", "0088", "012", "0700"};

bool IsPremium(const std::string& digits)
{
    // compare stops at the end of the digits, so a number shorter than a barred prefix never
    // matches: "01" passes.
    for (const char* prefix : kPremiumPrefixes)
        if (digits.compare(0, std::char_traits<char>::length(prefix), prefix) == 0)
            return true;
    return false;
}

bool HoldsPremium(const std::string& digits)
{
    // "00190" is caught at its second digit.
    for (size_t i = 0; i < digits.size(); ++i)
        if (IsPremium(digits.substr(i)))
            return true;
    return false;
}

// A piece of the dial prefix may be a carrier prefix, whose own digits may
// happen to hold a premium prefix ("01012"); nothing else in it may.
bool PrefixPieceAllowed(const std::string& digits)
{
    if (!HoldsPremium(digits))
        return true;
    // One rest without a barred prefix is enough; an empty list refuses the piece.
    for (const std::string& rest : CDialString::BehindCarrier(digits))
        if (!HoldsPremium(rest))
            return true;
    return false;
}
} // namespace

bool DialStringAllowed(const std::string& prefix, const std::string& number)
{
    std::vector<std::string> prefixPieces, numbers;
    if (!CDialString::Split(prefix, prefixPieces))
        return false;
    for (const std::string& piece : prefixPieces)
        if (!PrefixPieceAllowed(piece))
            return false;
    if (!CDialString::OnTheLine(prefix, number, numbers))
        return false;
    for (const std::string& n : numbers)
        if (IsPremium(n))
            return false;
    return true;
}

std::string CUT_RAS::TrimNumber(const std::string& number)
{
    std::string digits;
    for (char c : number)
        if (c >= '0' && c <= '9')
            digits += c;
    return digits;
}

bool CUT_RAS::CheckCallByCall(const std::string& digits, int position)
{
    if (position == 5)
        return digits.compare(0, 3, "010") == 0;
    if (position == 7)
        return digits.compare(0, 3, "019") == 0;
    return false;
}

bool CUT_RAS::ContolNumber(char* number)
{
    return DialStringAllowed("", number ? number : "");
}
