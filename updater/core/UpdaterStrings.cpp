#include "updater/core/UpdaterStrings.h"

#include "platform/base/Numbers.h"
#include "platform/base/Text.h"

#include <cstddef>
#include <map>
#include <string_view>

// generated from res/TolviUpd.strings at configure time
extern const unsigned char kUpdaterStringResource[];
extern const size_t kUpdaterStringResourceSize;

namespace
{
std::string Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 1 < text.size())
        {
            const char c = text[i + 1];
            if (c == 'n' || c == 'r' || c == 't')
            {
                out += c == 'n' ? '\n' : c == 'r' ? '\r' : '\t';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::map<unsigned, std::string> ParseTable(std::string_view data)
{
    std::map<unsigned, std::string> table;
    size_t pos = 0;
    while (pos < data.size())
    {
        size_t end = data.find('\n', pos);
        if (end == std::string_view::npos)
            end = data.size();
        std::string_view line = data.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string_view::npos)
            continue;
        bool ok = false;
        const int id = platform::ParseInt(line.substr(0, tab), &ok);
        if (ok && id >= 0)
            table[static_cast<unsigned>(id)] =
                platform::Utf8ToCp1252(Unescape(line.substr(tab + 1)));
    }
    return table;
}
} // namespace

const std::string& LoadUpdaterString(unsigned id)
{
    static const std::map<unsigned, std::string> table = ParseTable(std::string_view(
        reinterpret_cast<const char*>(kUpdaterStringResource), kUpdaterStringResourceSize));
    static const std::string empty;
    const auto it = table.find(id);
    return it == table.end() ? empty : it->second;
}
