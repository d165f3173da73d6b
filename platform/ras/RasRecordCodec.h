#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform
{
// The line format of the service's files: one record per line, fields
// "key=value" separated by tabs; backslash, tab, line ends and other control
// bytes in values are escaped, so any text survives the round trip.
class RasRecordCodec
{
  public:
    using Fields = std::map<std::string, std::string>;
    static std::string Line(const std::vector<std::pair<std::string, std::string>>& fields);
    // Lines without any field are skipped; a damaged line loses only itself.
    static std::vector<Fields> ParseLines(const std::string& text);
};
} // namespace platform
