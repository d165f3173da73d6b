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
    for (const char* prefix : kPremiumPrefixes)
        if (digits.compare(0, std::char_traits<char>::length(prefix), prefix) == 0)
            return true;
    return false;
}

bool HoldsPremium(const std::string& digits)
{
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
    for (const std::string& rest : CDialString::BehindCarrier(digits))
        if (!HoldsPremium(rest))
            return true;
    return false;
}

bool AnyPremium(const std::vector<std::string>& pieces)
{
    for (const std::string& number : CDialString::Numbers(pieces))
        if (IsPremium(number))
            return true;
    return false;
}

// One outside-line digit, with or without a pause behind it ("0", "0,"):
// the exchange sees only what follows it.
bool IsOutsideLineDigit(const std::string& prefix)
{
    const size_t at = prefix.find_first_not_of(' ');
    if (at == std::string::npos || prefix[at] < '0' || prefix[at] > '9')
        return false;
    return prefix.find_first_not_of(", WwPpTt", at + 1) == std::string::npos;
}
} // namespace

bool DialStringAllowed(const std::string& prefix, const std::string& number)
{
    std::vector<std::string> prefixPieces, numberPieces, line;
    if (!CDialString::Split(prefix, prefixPieces) || !CDialString::Split(number, numberPieces))
        return false;
    for (const std::string& piece : prefixPieces)
        if (!PrefixPieceAllowed(piece))
            return false;
    // the number as the exchange sees it behind the outside-line digits
    if (AnyPremium(numberPieces))
        return false;
    if (IsOutsideLineDigit(prefix))
        return true;
    // Anything else in the prefix reaches the line with the number: judged
    // joined, from its start and from behind the prefix's first digit, which
    // may be an outside-line digit.
    if (!CDialString::Split(prefix + number, line))
        return false;
    if (AnyPremium(line))
        return false;
    bool prefixDials = false;
    for (const std::string& piece : prefixPieces)
        prefixDials = prefixDials || !piece.empty();
    if (!prefixDials)
        return true;
    for (std::string& piece : line)
        if (!piece.empty())
        {
            piece.erase(0, 1);
            break;
        }
    return !AnyPremium(line);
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
