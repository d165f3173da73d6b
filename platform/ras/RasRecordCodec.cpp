/*
 * Turns key and value pairs into one text line and back. Line escapes the values, so that a raw
 * tab or line end in the text is always a separator; ParseLines can therefore split first and
 * unescape each value afterwards. Doing it the other way round would cut values that contain those
 * characters.
 */
#include "platform/ras/RasRecordCodec.h"

#include "platform/base/Numbers.h"

namespace platform
{
namespace
{
std::string Escape(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value)
    {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20 || c == 0x7f)
            out += FormatC("\\x%02x", c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string Unescape(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i)
    {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size())
        {
            out += value[i];
            continue;
        }
        // A character without a meaning of its own stands for itself, which also covers the
        // doubled backslash; an x without two hex digits after it gives a plain x.
        const char n = value[++i];
        if (n == 't')
            out += '\t';
        else if (n == 'n')
            out += '\n';
        else if (n == 'r')
            out += '\r';
        else if (n == 'x' && i + 2 < value.size() && HexValue(value[i + 1]) >= 0 &&
                 HexValue(value[i + 2]) >= 0)
        {
            out += static_cast<char>(HexValue(value[i + 1]) * 16 + HexValue(value[i + 2]));
            i += 2;
        }
        else
            out += n;
    }
    return out;
}

} // namespace

std::string RasRecordCodec::Line(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string line;
    for (const auto& [key, value] : fields)
    {
        if (!line.empty())
            line += '\t';
        // Keys are written unescaped, so they must not contain "=", a tab or a line end.
        line += key;
        line += '=';
        line += Escape(value);
    }
    line += '\n';
    return line;
}

std::vector<RasRecordCodec::Fields> RasRecordCodec::ParseLines(const std::string& text)
{
    std::vector<Fields> records;
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t end = text.find('\n', pos);
        // A last line without a line end is still parsed.
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        Fields fields;
        size_t start = 0;
        while (start <= line.size() && !line.empty())
        {
            size_t tab = line.find('\t', start);
            if (tab == std::string_view::npos)
                tab = line.size();
            std::string_view field = line.substr(start, tab - start);
            // Splits at the first "=", so "a=b=c" gives key "a" and value "b=c". A field without
            // "=" is ignored, and a repeated key keeps its last value.
            const size_t eq = field.find('=');
            if (eq != std::string_view::npos)
                fields[std::string(field.substr(0, eq))] = Unescape(field.substr(eq + 1));
            start = tab + 1;
        }
        if (!fields.empty())
            records.push_back(std::move(fields));
    }
    return records;
}

} // namespace platform
