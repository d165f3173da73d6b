/*
 * Formats and parses numbers the same way whatever locale is set. FormatC switches the calling
 * thread to a shared C locale for the length of the call, while ParseDouble hands that locale to
 * strtod_l. The integer parsers read the digits by hand, and ParseInt narrows what ParseInt64
 * returns.
 */
#include "platform/base/Numbers.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace platform
{
namespace
{
locale_t CLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// switches the calling thread to the C locale for one scope
class CLocaleScope
{
  public:
    CLocaleScope() : m_old(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(m_old); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

  private:
    locale_t m_old;
};
} // namespace

std::string FormatC(const char* format, ...)
{
    CLocaleScope scope;
    char small[256];
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up args, so a second pass over a long result needs its own copy.
    va_copy(copy, args);
    const int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0)
    {
        va_end(copy);
        return {};
    }
    // n leaves out the terminator: 255 characters still fit, 256 take the second pass.
    if (static_cast<size_t>(n) < sizeof small)
    {
        va_end(copy);
        return std::string(small, static_cast<size_t>(n));
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    vsnprintf(big.data(), big.size(), format, copy);
    va_end(copy);
    return std::string(big.data(), static_cast<size_t>(n));
}

double ParseDouble(std::string_view text, bool* ok)
{
    // strtod_l needs a terminated string, which a string_view does not promise.
    const std::string s(text);
    char* end = nullptr;
    const double v = strtod_l(s.c_str(), &end, CLocale());
    const bool read = end != s.c_str();
    if (ok)
        *ok = read;
    return read ? v : 0.0;
}

long long ParseInt64(std::string_view text, bool* ok)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        neg = text[i++] == '-';
    bool any = false;
    unsigned long long v = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        any = true;
        // Below this bound v * 10 + 9 cannot wrap. Later digits are still consumed, and the result
        // is clamped with ok left true.
        if (v > (ULLONG_MAX - 9) / 10)
            overflow = true;
        else
            v = v * 10 + static_cast<unsigned>(text[i] - '0');
    }
    if (ok)
        *ok = any;
    if (!any)
        return 0;
    // A magnitude of 2^63 also lands here, so LLONG_MIN comes out exact and the negation below
    // cannot overflow.
    if (overflow || v > static_cast<unsigned long long>(LLONG_MAX))
        return neg ? LLONG_MIN : LLONG_MAX;
    return neg ? -static_cast<long long>(v) : static_cast<long long>(v);
}

int ParseInt(std::string_view text, bool* ok)
{
    const long long v = ParseInt64(text, ok);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}
} // namespace platform
