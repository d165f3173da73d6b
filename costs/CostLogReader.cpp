#include "costs/CostLogReader.h"

#include <algorithm>

namespace
{
constexpr char kScrambledMarker =
    static_cast<char>(CCostLogRecord::kMarkerByte ^ CCostLogRecord::kScrambleKey);

void Unscramble(std::string& field)
{
    for (char& c : field)
        c = static_cast<char>(c ^ CCostLogRecord::kScrambleKey);
}
} // namespace

CCostLogReader::FieldResult CCostLogReader::ReadField(size_t& pos, std::string_view& field) const
{
    const size_t end = m_data.find(';', pos);
    const size_t stop = end == std::string_view::npos ? m_data.size() : end;
    if (stop - pos > kMaxFieldBytes)
        return FieldResult::TooLong;
    if (end == std::string_view::npos)
        return FieldResult::End;
    field = m_data.substr(pos, end - pos);
    pos = end + 1;
    return FieldResult::Ok;
}

CCostLogReader::Result CCostLogReader::Next(CCostLogRecord& record)
{
    size_t pos = m_pos;
    std::string_view field;
    bool marker = false;
    size_t stored = 0;
    while (stored < CCostLogRecord::kFieldCount)
    {
        const FieldResult got = ReadField(pos, field);
        if (got == FieldResult::TooLong)
            return Result::Damaged;
        if (got == FieldResult::End)
            return Result::End;
        if (stored == CCostLogRecord::kName && !marker &&
            std::find(field.begin(), field.end(), kScrambledMarker) != field.end())
        {
            marker = true; // the marker field of the current layout: the name follows
            continue;
        }
        record.fields[stored++].assign(field);
    }
    record.hasMarker = marker;
    record.plain = record.fields[CCostLogRecord::kKind] == "default";
    if (!record.plain)
        for (std::string& f : record.fields)
            Unscramble(f);
    record.raw = m_data.substr(m_pos, pos - m_pos);
    m_pos = pos;
    return Result::Record;
}
