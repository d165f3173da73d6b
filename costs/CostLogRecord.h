#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// One record of the cost log "rechnung.log" as the readers see it: the
// eleven fields of every layout (the marker field of the current layout is
// not kept), unscrambled, and the record's bytes as stored.
class CCostLogRecord
{
  public:
    enum Field
    {
        kKind,     // "default"
        kStart,    // month/day/year hour:minute:second
        kDuration, // hours:minutes:seconds
        kName,
        kTakt,      // billing interval in seconds
        kPrice,     // cents per minute
        kDialInFee, // cents
        kCost,      // euros, three decimals
        kSpare1,
        kSpare2,
        kNumber, // the dial-in number
        kFieldCount
    };

    // The start as calendar fields.
    struct Start
    {
        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
    };

    // Every byte of a field is stored exclusive-or this byte, the ';' plain.
    // No byte a field may hold scrambles to ';' or zero: the writer drops
    // the two that would (see CCostLog::CleanFieldText), and the marker byte
    // 0xAA becomes a control character no name holds.
    static constexpr unsigned char kScrambleKey = 0xB6;
    static constexpr unsigned char kMarkerByte = 0xAA;

    // Longer fields are not read: the writer never makes one.
    static constexpr size_t kMaxFieldBytes = 255;
    // The most a record takes: twelve fields, each with its ';'.
    static constexpr size_t kMaxRecordBytes = 12 * (kMaxFieldBytes + 1);

    std::string_view raw;   // the stored bytes, every ';' included
    bool hasMarker = false; // a record of the current, 12-field layout
    bool plain = false;     // stored unscrambled

    std::string_view Get(Field field) const
    {
        return std::string_view(m_text.data() + m_begin[field], m_length[field]);
    }

    // The start field split at "/", "/", " ", ":", ":" into a valid date-time.
    bool ParseStart(Start& start) const;
    // The start in whole seconds since 30 December 1899.
    bool StartSeconds(int64_t& seconds) const;
    // The cost field in whole milli-euros.
    bool CostMilliEuros(int64_t& milli) const;
    // What every reader demands of a record: a valid start, and a cost field
    // of digits, '.' and '-' only.
    bool IsReadable() const;

    // A cost text in whole milli-euros: sign, digits and decimals, read as
    // far as they form a number (an empty text is 0), rounded at the third
    // decimal. False for a character other than digits, '.' and '-', or for
    // a number too large to be a cost.
    static bool ParseMilliEuros(std::string_view text, int64_t& milli);
    static int64_t SecondsOf(const Start& start);

  private:
    friend class CCostLogReader;

    // The record unscrambled, each field where m_begin says.
    std::array<char, kMaxRecordBytes> m_text{};
    std::array<uint16_t, kFieldCount> m_begin{};
    std::array<uint16_t, kFieldCount> m_length{};
};

// Reads the starts of one record after another: a start on the day of the
// start before, as most are, takes that day from it and reads only its time.
class CCostLogStarts
{
  public:
    // As ParseStart, and the start in whole seconds as StartSeconds gives it.
    bool Read(const CCostLogRecord& record, CCostLogRecord::Start& start, int64_t& seconds);

  private:
    char m_day[16]; // "month/day/year " of the last start read whole
    size_t m_dayLength = 0;
    CCostLogRecord::Start m_start;
    int64_t m_daySeconds = 0; // its midnight
};
