#pragma once
#include "costs/CostLogRecord.h"

#include <cstddef>
#include <string_view>

// Splits the bytes of a cost log into records, the same way for the sums,
// the bill and the merge: a field is the bytes up to the next ';'; a fourth
// field holding the scrambled marker byte makes a record of twelve fields,
// else it has eleven; a record whose first field is the plain "default" is
// stored unscrambled.
class CCostLogReader
{
  public:
    enum class Result
    {
        Record, // `record` holds the next record
        End,    // no whole record is left; a record that breaks off at the end is not used
        Damaged // a field longer than any writer makes: not a cost log
    };

    // Longer fields are not read: the writer never makes one.
    static constexpr size_t kMaxFieldBytes = 255;

    explicit CCostLogReader(std::string_view data) : m_data(data) {}

    Result Next(CCostLogRecord& record);

  private:
    enum class FieldResult
    {
        Ok,
        End,
        TooLong
    };
    FieldResult ReadField(size_t& pos, std::string_view& field) const;

    std::string_view m_data;
    size_t m_pos = 0;
};
