/*
 * Keeps the state of a connection in a text file so that it can be read back later. Serialize
 * writes a header, key=value lines, a record line for each cost segment and a closing end line;
 * Parse accepts only text of that shape and checks each value. Save replaces the file with the
 * serialized text, Load reads it through Parse, and Clear removes it. Texts are escaped on the way
 * out, which is what makes tabs and line ends dependable as separators.
 */
#include "connection/KeptConnection.h"

#include "platform/base/Files.h"
#include "platform/base/Numbers.h"

#include <cerrno>
#include <string_view>
#include <unistd.h>

namespace
{
constexpr const char* kHeader = "Dalvano-Verbindung 1";
// A state is a few records; a file larger than this is none of ours.
constexpr uint64_t kMaxBytes = 1u << 20;
constexpr size_t kMaxRecords = 10000;

// Texts go in with every byte that could end a field or a line as %XX.
std::string Escape(std::string_view text)
{
    std::string out;
    for (const char c : text)
    {
        // As unsigned char, bytes from 0x80 up compare as large values and pass unchanged; as
        // negative chars they would fall under the 0x20 test. A tab becomes %09 and a percent sign
        // %25.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == '%' || byte == 0x7F)
            out += platform::FormatC("%%%02X", byte);
        else
            out += c;
    }
    return out;
}

bool Unescape(std::string_view text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            out += text[i];
            continue;
        }
        // An escape needs two more characters, so a percent sign in either of the last two places
        // is refused.
        if (i + 2 >= text.size())
            return false;
        int value = 0;
        for (const char h : text.substr(i + 1, 2))
        {
            const int digit = h >= '0' && h <= '9'   ? h - '0'
                              : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            // For "%2C" the value goes from 0 to 2 and then to 2 * 16 + 12 = 44, a comma.
            // Lower-case hex digits are refused, as Escape writes none.
            value = value * 16 + digit;
        }
        out += static_cast<char>(value);
        i += 2;
    }
    return true;
}

// There is one part more than there are separators, so empty fields survive and a text ending in a
// newline yields a last empty part, which Parse relies on.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t from = 0;
    for (;;)
    {
        const size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos)
            return parts;
        from = at + 1;
    }
}

bool WholeInt64(std::string_view text, long long& value)
{
    bool ok = false;
    value = platform::ParseInt64(text, &ok);
    return ok && text.find_first_not_of("-0123456789") == std::string_view::npos;
}

bool WholeInt(std::string_view text, int& value)
{
    long long wide = 0;
    // -1 is the one negative value let through; the upper bound keeps the cast to int exact.
    if (!WholeInt64(text, wide) || wide < -1 || wide > 0x7FFFFFFF)
        return false;
    value = static_cast<int>(wide);
    return true;
}

bool Number(std::string_view text, double& value)
{
    bool ok = false;
    value = platform::ParseDouble(text, &ok);
    // Letters other than e are refused, so the words "nan" and "inf" are not taken for a time or a
    // price.
    return ok && !text.empty() &&
           text.find_first_not_of("-+.0123456789eE") == std::string_view::npos;
}

std::string RecordText(const CCostSegment& s)
{
    // Twelve fields in the order ParseRecord reads them; a change here needs the same change
    // there. Seventeen digits are enough to bring a double back exactly and nine a float, so times
    // and prices survive the round trip.
    return Escape(s.providerId) + '\t' + Escape(s.providerName) + '\t' + Escape(s.phoneNumber) +
           platform::FormatC("\t%.17g\t%.17g\t%d\t%d\t%.9g\t%.9g\t%d\t%ld\t%lld", s.start, s.end,
                             s.logTag, s.takt, static_cast<double>(s.price),
                             static_cast<double>(s.dialInFee), s.continued ? 1 : 0, s.units,
                             static_cast<long long>(s.stoodMs));
}

bool ParseRecord(std::string_view text, CCostSegment& s)
{
    const std::vector<std::string_view> f = Split(text, '\t');
    if (f.size() != 12)
        return false;
    double price = 0.0, fee = 0.0;
    int continued = 0;
    long long units = 0, stoodMs = 0;
    if (!Unescape(f[0], s.providerId) || !Unescape(f[1], s.providerName) ||
        !Unescape(f[2], s.phoneNumber) || !Number(f[3], s.start) || !Number(f[4], s.end) ||
        !WholeInt(f[5], s.logTag) || !WholeInt(f[6], s.takt) || !Number(f[7], price) ||
        !Number(f[8], fee) || !WholeInt(f[9], continued) || !WholeInt64(f[10], units) ||
        !WholeInt64(f[11], stoodMs) || units < 0 || stoodMs < -1 ||
        (continued != 0 && continued != 1))
        return false;
    s.price = static_cast<float>(price);
    s.dialInFee = static_cast<float>(fee);
    s.continued = continued == 1;
    s.units = static_cast<long>(units);
    s.stoodMs = stoodMs;
    return true;
}
} // namespace

std::string CKeptConnection::PathIn(const std::string& folder)
{
    return platform::NativePath(platform::JoinPath(folder, kFileName));
}

std::string CKeptConnection::Serialize() const
{
    std::string text = std::string(kHeader) + '\n';
    text += phase == Phase::Billed ? "phase=billed\n" : "phase=running\n";
    text += platform::FormatC("line=%u\n", line);
    text += "provider=" + Escape(providerId) + '\n';
    text += platform::FormatC("base=%d\nsegments=%d\nend_ms=%llu\nend=%.17g\ncount_to=%d\n",
                              baseMinutes, segments, static_cast<unsigned long long>(segmentEndMs),
                              segmentEnd, countTo);
    for (const CCostSegment& record : records)
        text += "record=" + RecordText(record) + '\n';
    text += "end\n"; // a file that lacks it was cut
    return text;
}

bool CKeptConnection::Parse(const std::string& text)
{
    *this = CKeptConnection{};
    // Before any value is looked at, the header must come first and "end" with its newline last,
    // so a file that lost its tail is refused.
    std::vector<std::string_view> lines = Split(text, '\n');
    if (lines.size() < 3 || lines[0] != kHeader || lines.back() != "" ||
        lines[lines.size() - 2] != "end")
        return false;
    unsigned seen = 0;
    for (size_t i = 1; i + 2 < lines.size(); ++i)
    {
        const std::string_view entry = lines[i];
        // The split is at the first equals sign; Escape leaves that character alone, so a provider
        // id may contain more of them.
        const size_t eq = entry.find('=');
        if (eq == std::string_view::npos)
            return false;
        const std::string_view key = entry.substr(0, eq);
        const std::string_view value = entry.substr(eq + 1);
        long long wide = 0;
        bool ok = true;
        if (key == "phase")
        {
            ok = value == "billed" || value == "running";
            phase = value == "billed" ? Phase::Billed : Phase::Running;
            seen |= 1;
        }
        else if (key == "line")
        {
            ok = WholeInt64(value, wide) && wide > 0 && wide <= 0xFFFFFFFFLL;
            line = static_cast<uint32_t>(wide);
            seen |= 2;
        }
        else if (key == "provider")
        {
            ok = Unescape(value, providerId) && !providerId.empty();
            seen |= 4;
        }
        else if (key == "base")
            ok = WholeInt(value, baseMinutes);
        else if (key == "segments")
            ok = WholeInt(value, segments) && segments >= 0;
        else if (key == "end_ms")
        {
            ok = WholeInt64(value, wide) && wide >= 0;
            segmentEndMs = static_cast<uint64_t>(wide);
        }
        else if (key == "end")
            ok = Number(value, segmentEnd);
        else if (key == "count_to")
            ok = WholeInt(value, countTo);
        else if (key == "record")
        {
            CCostSegment record;
            ok = records.size() < kMaxRecords && ParseRecord(value, record);
            records.push_back(record);
        }
        else
            ok = false;
        if (!ok)
            return false;
    }
    // Bits 1, 2 and 4 mark phase, line and provider, which must all have appeared: 1 + 2 + 4 = 7.
    // Other keys may be missing and keep their defaults; a repeated key overwrites, while records
    // add up.
    return seen == 7;
}

bool CKeptConnection::Load(const std::string& folder)
{
    std::string text;
    const std::string path = PathIn(folder);
    if (folder.empty() || !platform::FileExists(path) ||
        !platform::ReadWholeFile(path, text, kMaxBytes))
    {
        *this = CKeptConnection{};
        return false;
    }
    return Parse(text);
}

bool CKeptConnection::Save(const std::string& folder) const
{
    return !folder.empty() && platform::AtomicReplace(PathIn(folder), Serialize());
}

bool CKeptConnection::Clear(const std::string& folder)
{
    if (folder.empty())
        return true;
    const std::string path = PathIn(folder);
    // A file that is already gone counts as cleared, so Clear can be called again without an
    // error.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}
