#include "rasdial/NumberGuard.h"
#include "rasdial/UT_RAS.h"

#include <string>
#include <vector>

namespace
{
// Premium-rate and similar services that are never dialled.
constexpr const char* kPremiumPrefixes[] = {"0190", "0900", "0137", "0088", "012", "0700"};

// The product's own internet-by-call numbers: "019" and at most six more digits.
constexpr size_t kLongestOwnNumber = 9;

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The international form of a German number as dialled at home: "0049"
// becomes the trunk "0" (a "(0)" written after it is kept once).
std::string Domestic(const std::string& digits)
{
    if (!StartsWith(digits, "0049"))
        return digits;
    const std::string rest = digits.substr(4);
    return !rest.empty() && rest[0] == '0' ? rest : "0" + rest;
}

bool IsPremium(const std::string& digits)
{
    for (const char* prefix : kPremiumPrefixes)
        if (StartsWith(digits, prefix))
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

// The call-by-call carrier prefixes: "010xy", "0100xy", "019xx", "019xxxx".
struct Carrier
{
    const char* start;
    size_t length;
    bool sharesOwnNumbers;
};
constexpr Carrier kCarriers[] = {
    {"010", 5, false}, {"0100", 6, false}, {"019", 5, true}, {"019", 7, true}};

// The number itself and what follows each carrier prefix it may begin with.
// A number of the product's own length that begins with "019" is such a
// number as it stands ("019300123" is no carrier "01930" before "0123"): a
// carrier and a number behind it are longer.
std::vector<std::string> DialledForms(const std::string& digits)
{
    std::vector<std::string> forms{digits};
    for (const Carrier& c : kCarriers)
        if (StartsWith(digits, c.start) && digits.size() >= c.length &&
            (!c.sharesOwnNumbers || digits.size() > kLongestOwnNumber))
            forms.push_back(Domestic(digits.substr(c.length)));
    return forms;
}

// A piece of the dial prefix may be a carrier prefix, whose own digits may
// happen to hold a premium prefix ("01012"); nothing else in it may.
bool PrefixPieceAllowed(const std::string& digits)
{
    if (!HoldsPremium(digits))
        return true;
    for (const Carrier& c : kCarriers)
        if (StartsWith(digits, c.start) && digits.size() >= c.length &&
            !HoldsPremium(digits.substr(c.length)))
            return true;
    return false;
}

bool IsPause(char c)
{
    switch (c)
    {
    case ',':
    case 'W':
    case 'w':
    case 'P':
    case 'p':
    case 'T':
    case 't':
        return true;
    default:
        return false;
    }
}

// A dial string as the modem dials it, cut where dialling may start afresh:
// at a pause ("," or "W", e.g. after the outside-line digit), a switch of the
// dialling mode ("P", "T") and behind a service code ("#31#", "*31#"), whose
// digits are no part of the number. False when a code is not closed by "#":
// then nobody can tell where the number begins.
bool SplitDialString(const std::string& text, std::vector<std::string>& parts)
{
    parts.emplace_back();
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            parts.back() += c;
        else if (c == '+') // the international prefix "00", wherever it is written
            parts.back() += "00";
        else if (IsPause(c))
            parts.emplace_back();
        else if (c == '*' || c == '#')
        {
            size_t end = i + 1;
            while (end < text.size() && text[end] != '#' &&
                   ((text[end] >= '0' && text[end] <= '9') || text[end] == '*' || text[end] == ' '))
                ++end;
            if (end >= text.size() || text[end] != '#')
                return false;
            i = end;
            parts.emplace_back();
        }
        // blanks, "-", "/", brackets and other letters are not dialled
    }
    return true;
}

bool AnyPremium(const std::vector<std::string>& parts)
{
    for (size_t start = 0; start < parts.size(); ++start)
    {
        std::string digits;
        for (size_t i = start; i < parts.size(); ++i)
            digits += parts[i];
        for (const std::string& form : DialledForms(Domestic(digits)))
            if (IsPremium(form))
                return true;
    }
    return false;
}
} // namespace

bool DialStringAllowed(const std::string& prefix, const std::string& number)
{
    std::vector<std::string> parts;
    if (!SplitDialString(prefix, parts))
        return false;
    for (const std::string& piece : parts)
        if (!PrefixPieceAllowed(piece))
            return false;
    // The number behind it is tested as the exchange sees it behind the
    // outside-line digits.
    std::vector<std::string> numberParts;
    return SplitDialString(number, numberParts) && !AnyPremium(numberParts);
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
