#include "rasdial/DialString.h"

namespace
{
// The call-by-call carrier prefixes: "010xy", "0100xy", "019xx", "019xxxx".
struct Carrier
{
    const char* start;
    size_t length;
};
constexpr Carrier kCarriers[] = {{"010", 5}, {"0100", 6}, {"019", 5}, {"019", 7}};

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

// Where dialling may go on with a number of its own: the pauses, the
// switches of the dialling mode, the hook flash ("!") and the waits for a
// quiet line ("@") and for the billing tone ("$").
bool IsPause(char c)
{
    switch (c)
    {
    case ',':
    case '!':
    case '@':
    case '$':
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

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A "#" behind which nothing more is dialled ends the dialling ("0301234567#").
bool EndsDialling(const std::string& text, size_t at)
{
    for (size_t i = at + 1; i < text.size(); ++i)
        if (IsDigit(text[i]) || text[i] == '+' || text[i] == '*' || text[i] == '#')
            return false;
    return true;
}

// Where the service code that opens at `at` ("*31#", "#31#") ends: the
// index of its closing "#", or npos when nothing closes it.
size_t CodeEnd(const std::string& text, size_t at)
{
    size_t end = at + 1;
    while (end < text.size() && text[end] != '#' &&
           (IsDigit(text[end]) || text[end] == '*' || text[end] == ' '))
        ++end;
    return end < text.size() && text[end] == '#' ? end : std::string::npos;
}

// One outside-line digit, whatever dialling-mode letters, service codes and
// pauses stand around it ("0", "0,", "0P", "P0,w", "T0", "*31#0,"): the
// exchange sees only what follows it.
bool IsOutsideLineDigit(const std::string& prefix)
{
    int digits = 0;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        const char c = prefix[i];
        if (IsDigit(c))
            ++digits;
        else if (c == '+')
            digits += 2; // "00"
        else if (c == '*' || c == '#')
        {
            i = CodeEnd(prefix, i);
            if (i == std::string::npos)
                return false;
        }
    }
    return digits == 1;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}
} // namespace

bool CDialString::Split(const std::string& text, std::vector<std::string>& pieces)
{
    pieces.assign(1, std::string());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (IsDigit(c))
            pieces.back() += c;
        else if (c == '+') // the international prefix "00", wherever it is written
            pieces.back() += "00";
        else if (IsPause(c))
            pieces.emplace_back();
        else if (c == '#' && EndsDialling(text, i))
            break;
        else if (c == '*' || c == '#')
        {
            const size_t end = CodeEnd(text, i);
            if (end == std::string::npos)
            {
                pieces.clear();
                return false;
            }
            i = end;
            pieces.emplace_back();
        }
    }
    return true;
}

std::vector<std::string> CDialString::BehindCarrier(const std::string& digits)
{
    std::vector<std::string> rests;
    for (const Carrier& c : kCarriers)
        if (StartsWith(digits, c.start) && digits.size() >= c.length)
            rests.push_back(digits.substr(c.length));
    return rests;
}

std::vector<std::string> CDialString::Numbers(const std::vector<std::string>& pieces)
{
    std::vector<std::string> numbers;
    for (size_t start = 0; start < pieces.size(); ++start)
    {
        std::string digits;
        for (size_t i = start; i < pieces.size(); ++i)
            digits += pieces[i];
        digits = Domestic(digits);
        numbers.push_back(digits);
        // "019300123" is one of the product's numbers, no carrier "01930"
        // before "0123": a carrier and a number behind it are longer
        if (StartsWith(digits, "019") && digits.size() <= kLongestOwnNumber)
            continue;
        for (const std::string& rest : BehindCarrier(digits))
            numbers.push_back(Domestic(rest));
    }
    return numbers;
}

bool CDialString::Read(const std::string& text, std::vector<std::string>& numbers)
{
    std::vector<std::string> pieces;
    numbers.clear();
    if (!Split(text, pieces))
        return false;
    numbers = Numbers(pieces);
    return true;
}

bool CDialString::OnTheLine(const std::string& prefix, const std::string& number,
                            std::vector<std::string>& numbers)
{
    std::vector<std::string> prefixPieces, numberPieces, line;
    numbers.clear();
    if (!Split(prefix, prefixPieces) || !Split(number, numberPieces))
        return false;
    numbers = Numbers(numberPieces);
    if (IsOutsideLineDigit(prefix))
        return true;
    if (!Split(prefix + number, line))
    {
        numbers.clear();
        return false;
    }
    Append(numbers, Numbers(line));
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
    Append(numbers, Numbers(line));
    return true;
}
