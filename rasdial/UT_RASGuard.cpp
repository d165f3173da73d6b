#include "rasdial/UT_RAS.h"

#include <cctype>
#include <string>
#include <vector>

namespace
{
// Premium-rate and similar services that are never dialled.
constexpr const char* kPremiumPrefixes[] = {"0190", "0900", "0137", "0088", "012", "0700"};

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

// The number itself and what follows each call-by-call carrier prefix it
// may begin with: "010xy", "0100xy", "019xx" and "019xxxx".
std::vector<std::string> DialledForms(const std::string& digits)
{
    std::vector<std::string> forms{digits};
    auto addAfter = [&](const char* carrier, size_t length)
    {
        if (StartsWith(digits, carrier) && digits.size() >= length)
            forms.push_back(Domestic(digits.substr(length)));
    };
    addAfter("010", 5);
    addAfter("0100", 6);
    addAfter("019", 5);
    addAfter("019", 7);
    return forms;
}
} // namespace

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
    // A "+" dials the international prefix "00", wherever it is written.
    std::string text;
    for (const char* c = number ? number : ""; *c; ++c)
        text += *c == '+' ? "00" : std::string(1, *c);
    // Every place a prefix can stand behind a carrier is looked at, not only
    // the first occurrence of the prefix in the digits.
    for (const std::string& form : DialledForms(Domestic(TrimNumber(text))))
        if (IsPremium(form))
            return false;
    return true;
}
