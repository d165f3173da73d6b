/*
 * Turns the program's arguments into flags and values that last for the whole run, and decides
 * whether the caller may use them. ParseOptions() walks the arguments once, remembers the last
 * option in a pending state, and uses that state to interpret the next plain argument. A -sig
 * value goes through CheckSignature(), which takes the time stamp apart, compares it with the
 * clock and recomputes the MD5 text. MakeSignature() builds the same format, so the two must
 * change together. Errors end the parse at once through Fail(), and flags set up to then keep
 * their values.
 */
#include "ui/core/DalvanoApp.h"

#include "platform/base/Clock.h"
#include "platform/base/Crypto.h"
#include "platform/base/DateTime.h"
#include "platform/base/Numbers.h"

#include <cctype>
#include <cmath>
#include <strings.h>

namespace
{
// The option whose follow-up is awaited. Only Sig and Ras accept a value; Connect, Btx, Cut and
// Exit are remembered so that a plain argument after them gets its own error text.
enum class Pending
{
    None,
    Connect,
    Btx,
    Sig,
    Cut,
    Ras,
    Exit
};

// The decimal number at pos, ended by the first non-digit; -1 when none.
int NumberAt(const std::string& text, size_t pos)
{
    // -1 means no digit seen yet, which keeps "0" (result 0) apart from an empty or non-numeric
    // text (result -1).
    int value = -1;
    for (size_t i = pos; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    {
        value = (value < 0 ? 0 : value) * 10 + (text[i] - '0');
        // Stopping here keeps value far from int overflow however long the digit run is. "100001"
        // yields -1, which the range checks in CheckSignature() then reject.
        if (value > 100000)
            return -1;
    }
    return value;
}
} // namespace

bool CDalvanoApp::IsAfterDllArgument(const std::string& arg)
{
    // Only the first eight characters count, so "AfterDll" and "AfterDll5" both match while
    // "After" does not. Unlike the option names, the case matters.
    return arg.compare(0, 8, "AfterDll") == 0;
}

int CDalvanoApp::Fail(const std::string& error)
{
    // Always returns 0, so ParseOptions() can store the text and leave in one statement.
    m_strError = error;
    return 0;
}

int CDalvanoApp::ParseOptions(const std::vector<std::string>& args)
{
    Pending pending = Pending::None;
    bool isSigned = false;
    size_t others = 0; // arguments besides -m
    for (const std::string& arg : args)
    {
        // The leading character decides before the pending state is looked at, so a value for -sig
        // or -ras cannot itself begin with '-' or '/'.
        const bool isOption = !arg.empty() && (arg[0] == '-' || arg[0] == '/');
        // Option values are counted too. "-m" alone leaves others at 0 and needs no signature,
        // while "-m -connect" makes it 1 and does.
        if (!isOption || strcasecmp(arg.c_str() + 1, "m") != 0)
            ++others;
        if (isOption)
        {
            const std::string name = arg.substr(1);
            const auto is = [&](const char* option)
            { return strcasecmp(name.c_str(), option) == 0; };
            if (is("connect"))
            {
                m_bConnect = 1;
                pending = Pending::Connect;
            }
            else if (is("btx"))
            {
                m_bBtx = 1;
                pending = Pending::Btx;
            }
            else if (is("sig"))
                pending = Pending::Sig;
            else if (is("cut"))
            {
                m_bCut = 1;
                pending = Pending::Cut;
            }
            else if (is("ras"))
                pending = Pending::Ras;
            else if (is("exit"))
            {
                m_bExit = 1;
                pending = Pending::Exit;
            }
            else if (is("m"))
                m_bMinimized = 1;
            else
                return Fail("Unbekannte Option: " + name);
            // The -m branch leaves pending alone, so in "-ras -m Office" the word Office still
            // becomes the entry name.
            continue;
        }
        switch (pending)
        {
        case Pending::Connect:
            return Fail("Option connect hat keine Parameter.");
        case Pending::Btx:
            return Fail("Option btx hat keine Parameter.");
        case Pending::Cut:
            return Fail("Option cut hat keine Parameter.");
        case Pending::Exit:
            return Fail("Option exit hat keine Parameter.");
        case Pending::Sig:
            if (CheckSignature(arg) != 1)
                return Fail("Signatur ist nicht korrekt.");
            isSigned = true;
            pending = Pending::None;
            break;
        case Pending::Ras:
            m_strRasEntry = arg;
            pending = Pending::None;
            break;
        case Pending::None:
            if (!IsAfterDllArgument(arg))
                return Fail(arg + " ist keine g\xfcltige Option.");
            isSigned = true;
            // Later arguments of this kind are accepted too, but the first one is kept.
            if (m_strFirstPlain.empty())
                m_strFirstPlain = arg;
            break;
        }
    }
    // -m only hides the window; it is no leave to drive the program unsigned,
    // so these checks hold for it as well.
    if (m_bBtx && m_strRasEntry.empty())
        return Fail("Option btx erfordert auch option ras.");
    // Tested after the loop, so the signature may stand anywhere among the arguments.
    if (!isSigned && others > 0)
        return Fail("Signatur ist nicht korrekt.");
    return 1;
}

int CDalvanoApp::CheckSignature(const std::string& text) const
{
    // Guarantees that the full stamp is there before its fixed positions are read. The exact
    // length of the MD5 text is enforced by the comparison at the end.
    if (text.size() < kStampLength + 2)
        return 0;
    const std::string stamp = text.substr(0, kStampLength);
    // The offsets follow the stamp layout: "05.03.2024 14:07:09" gives 5, 3, 2024, 14, 7 and 9. A
    // part without digits gives -1 and fails the ranges below.
    const int day = NumberAt(stamp, 0), month = NumberAt(stamp, 3), year = NumberAt(stamp, 6),
              hour = NumberAt(stamp, 11), minute = NumberAt(stamp, 14),
              second = NumberAt(stamp, 17);
    // DaysInMonth() comes last, so it is asked only with a month and year already in range. It
    // turns down dates such as 31.04.
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1900 || year > 9999 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        day > platform::DaysInMonth(year, month))
        return 0;
    const double date = platform::MakeDate(year, month, day, hour, minute, second);
    // the clock's whole second, as a stamp written now would show it
    const double nowMs = std::round(platform::Now() * platform::kSecondsPerDay * 1000.0);
    // Rounding to milliseconds beforehand matters here: a time held as 12.9999999 seconds becomes
    // 13000 ms and floors to 13 instead of 12.
    const double nowSeconds = std::floor(nowMs / 1000.0);
    // The stamp has whole seconds, so rounding removes only the error from storing them as a
    // fraction of a day.
    const double stampSeconds = std::round(date * platform::kSecondsPerDay);
    // A difference of 60 seconds still passes and 61 does not, whether the stamp is in the past or
    // the future.
    if (std::fabs(nowSeconds - stampSeconds) > kSignatureSlackSeconds)
        return 0;
    // Compares everything after the stamp, so extra characters or lower-case hex digits make it
    // fail.
    return text.compare(kStampLength, std::string::npos, Md5Hex(stamp)) == 0 ? 1 : 0;
}

std::string CDalvanoApp::Md5Hex(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (uint8_t byte : platform::Md5Of(text))
    {
        // The high half of the byte comes first: 0xA7 becomes "A7".
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

std::string CDalvanoApp::MakeSignature(double date)
{
    const platform::DateParts p = platform::SplitDate(date);
    // Zero padding keeps each part at the position CheckSignature() reads, and the local-time
    // stamp at 19 characters for four-digit years. The 32 MD5 digits follow without a separator,
    // 51 characters in all.
    const std::string stamp = platform::FormatC("%02d.%02d.%04d %02d:%02d:%02d", p.day, p.month,
                                                p.year, p.hour, p.minute, p.second);
    return stamp + Md5Hex(stamp);
}
