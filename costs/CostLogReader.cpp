#include "costs/CostLogReader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <sys/stat.h>

namespace
{
constexpr char kScrambledMarker =
    static_cast<char>(CCostLogRecord::kMarkerByte ^ CCostLogRecord::kScrambleKey);
constexpr std::string_view kKind = "default";

constexpr size_t kMaxRecordBytes = CCostLogRecord::kMaxRecordBytes;
constexpr size_t kBlockBytes = 256 * 1024;
// What a record and the stretch behind it take at most: the next record
// must begin within these bytes for the reader to see it.
constexpr size_t kLookBytes = 2 * kMaxRecordBytes;

// One bit for each of the 64 bytes that holds a ';', the first byte's the
// lowest: the bits of a whole record or two come out of one loop, with no
// branch on where its fields end. Sixteen bytes are compared at once.
constexpr size_t kChunkBytes = 64;
// a record within two chunks is split in one go
constexpr size_t kShortBytes = 2 * kChunkBytes;
typedef char Bytes16 __attribute__((vector_size(16)));

Bytes16 Load16(const char* at)
{
    Bytes16 bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return bytes;
}

// One bit for each of the sixteen comparisons that held, the first the lowest.
uint64_t Bits16(Bytes16 found)
{
#if defined(__SSE2__)
    return static_cast<uint16_t>(__builtin_ia32_pmovmskb128(found));
#else
    // every byte 0 or all ones: one bit of each, gathered into the top byte
    uint64_t bits = 0;
    for (size_t half = 0; half < 2; ++half)
    {
        uint64_t word = 0;
        std::memcpy(&word, reinterpret_cast<const char*>(&found) + 8 * half, sizeof word);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        bits |= (word & 0x0101010101010101ULL) * 0x0102040810204080ULL >> 56 << (8 * half);
    }
    return bits;
#endif
}

uint64_t SeparatorBits(const char* at)
{
    uint64_t bits = 0;
#pragma GCC unroll 4
    for (size_t i = 0; i < kChunkBytes / 16; ++i)
        bits |= Bits16(Load16(at + 16 * i) == ';') << (16 * i);
    return bits;
}

// Whether the field holds the scrambled marker byte.
bool HoldsMarker(const char* from, const char* to)
{
    for (; from < to; ++from)
        if (*from == kScrambledMarker)
            return true;
    return false;
}

// The kind field "default", as a record stores it: scrambled, or plain.
struct KindText
{
    char bytes[2][7];
    constexpr KindText() : bytes{}
    {
        for (size_t i = 0; i < 7; ++i)
        {
            bytes[0][i] = static_cast<char>(kKind[i] ^ CCostLogRecord::kScrambleKey);
            bytes[1][i] = kKind[i];
        }
    }
};
constexpr KindText kKindText;
constexpr size_t kKindBytes = 7;

// The ';' of a chunk, the bytes that are the last letter of a kind field,
// plain or scrambled, and the zero bytes, which no writer makes.
struct ChunkBits
{
    uint64_t separators = 0;
    uint64_t lastLetters = 0;
    uint64_t zeros = 0;
};
ChunkBits ChunkBitsAt(const char* at)
{
    ChunkBits bits;
#pragma GCC unroll 4
    for (size_t i = 0; i < kChunkBytes / 16; ++i)
    {
        const Bytes16 bytes = Load16(at + 16 * i);
        bits.separators |= Bits16(bytes == ';') << (16 * i);
        bits.lastLetters |= Bits16((bytes == kKindText.bytes[0][kKindBytes - 1]) |
                                   (bytes == kKindText.bytes[1][kKindBytes - 1]))
                            << (16 * i);
        bits.zeros |= Bits16(bytes == 0) << (16 * i);
    }
    return bits;
}

// The key of a kind field at `at` (7 bytes): 0 plain, the scramble key
// scrambled; -1 when it is no kind field.
int KindKey(const char* at)
{
    if (std::memcmp(at, kKindText.bytes[0], kKindBytes) == 0)
        return CCostLogRecord::kScrambleKey;
    if (std::memcmp(at, kKindText.bytes[1], kKindBytes) == 0)
        return 0;
    return -1;
}

// Whether a whole record begins at `at`: its kind field, then a start
// field that reads as "month/day/year hour:minute:second".
bool IsRecordStart(const char* at, size_t left)
{
    if (left < kKindBytes + 1 || at[kKindBytes] != ';')
        return false;
    const int key = KindKey(at);
    if (key < 0)
        return false;
    size_t slashes = 0, colons = 0, digits = 0;
    for (size_t i = kKindBytes + 1; i < left && i < kKindBytes + 1 + 32; ++i)
    {
        const char c = static_cast<char>(at[i] ^ (at[i] == ';' ? 0 : key));
        if (at[i] == ';')
            return slashes == 2 && colons == 2 && digits >= 6;
        if (c == '/')
            ++slashes;
        else if (c == ':')
            ++colons;
        else if (c >= '0' && c <= '9')
            ++digits;
        else if (c != ' ')
            return false;
    }
    return false;
}

// Where a record that a torn one swallowed begins inside the bytes of the
// record at `begin` (its fields end at `ends`): a writer killed in the
// middle of a record left a field without its ';', so the next record's
// kind field ran on at the end of one of its fields. 0 when none does.
size_t SwallowedStart(const char* begin, size_t left, const size_t* ends, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const size_t end = ends[i];
        if (end > kKindBytes && (begin[end - 1] == kKindText.bytes[0][kKindBytes - 1] ||
                                 begin[end - 1] == kKindText.bytes[1][kKindBytes - 1]))
        {
            const size_t at = end - kKindBytes;
            if (IsRecordStart(begin + at, left - at))
                return at;
        }
    }
    return 0;
}

// Only a provider name and a dial-in number are free texts, in which an
// older writer kept a ';': what they spill behind a record is fewer fields
// than follow the name. A longer stretch is what is left of a record that
// lost its start, and costs that record alone.
constexpr size_t kFieldsBehindName = CCostLogRecord::kFieldCount - CCostLogRecord::kName - 1;
constexpr size_t kMaxSpilledFields = kFieldsBehindName - 1;

// Where the next record begins when the record of `length` bytes at
// `begin` spilled whole fields behind it: no record begins at its end, and
// one begins behind those fields. 0 when a record (or the kind field of
// one) begins at its end, or none follows the spill.
size_t SpillEnd(const char* begin, size_t left, size_t length)
{
    const char* const at = begin + length;
    const size_t rest = left - length;
    if (rest == 0 || (rest > kKindBytes && at[kKindBytes] == ';' && KindKey(at) >= 0))
        return 0;
    size_t fields = 0;
    size_t from = 0;
    for (size_t i = 0; i < rest; ++i)
    {
        if (at[i] == '\0')
            return 0; // damage, not a spill: the record before it is whole
        if (at[i] != ';')
            continue;
        if (i - from > CCostLogRecord::kMaxFieldBytes || ++fields > kMaxSpilledFields)
            return 0;
        if (IsRecordStart(at + i + 1, rest - i - 1))
            return length + i + 1;
        from = i + 1;
    }
    return 0;
}

// The first record start after `begin` within the bytes left, or the first
// zero byte, where the reading of a zeroed stretch takes over; 0 when none.
size_t NextRecordStart(const char* begin, size_t left)
{
    for (size_t at = 1; at + kKindBytes < left; ++at)
        if (begin[at] == '\0' ||
            (begin[at + kKindBytes] == ';' && IsRecordStart(begin + at, left - at)))
            return at;
    return 0;
}

// Where in the bytes after a zeroed stretch the reading takes up again: the
// first record start or the first zero byte within `limit` bytes (what is
// left of the record the zeros ended in is shorter); npos when neither.
size_t ResumeAfterZeros(const char* begin, size_t left, size_t limit, bool& zero)
{
    for (size_t at = 0; at < left && at <= limit; ++at)
    {
        zero = begin[at] == '\0';
        if (zero || (at + kKindBytes < left && begin[at + kKindBytes] == ';' &&
                     IsRecordStart(begin + at, left - at)))
            return at;
    }
    return std::string_view::npos;
}

// Copies the bytes, each exclusive-or the key, sixteen at a time.
void CopyWithKey(char* out, const char* in, size_t length, unsigned char key)
{
    const Bytes16 keys = Bytes16{} + static_cast<char>(key);
    size_t i = 0;
    for (; i + 16 <= length; i += 16)
    {
        const Bytes16 bytes = Load16(in + i) ^ keys;
        std::memcpy(out + i, &bytes, sizeof bytes);
    }
    for (; i < length; ++i)
        out[i] = static_cast<char>(in[i] ^ static_cast<char>(key));
}
} // namespace

CCostLogReader::CCostLogReader(const File& file)
    : m_file(std::fopen(file.path.c_str(), "rb")), m_atEnd(false)
{
    if (!m_file)
    {
        m_failed = true;
        return;
    }
    // the blocks are read straight into our buffer, which a small log
    // does not fill: its bytes are not even set first
    std::setvbuf(m_file.get(), nullptr, _IONBF, 0);
    struct stat st
    {
    };
    const uint64_t size = ::fstat(::fileno(m_file.get()), &st) == 0 && st.st_size > 0
                              ? static_cast<uint64_t>(st.st_size)
                              : kBlockBytes;
    m_bufferBytes = static_cast<size_t>(std::min<uint64_t>(size, kBlockBytes)) + kLookBytes;
    m_buffer.reset(new char[m_bufferBytes]);
}

bool CCostLogReader::Fill()
{
    if (m_failed)
        return false;
    if (m_atEnd || m_data.size() - m_pos >= kLookBytes)
        return true;
    const size_t kept = m_data.size() - m_pos;
    if (kept > 0)
        std::memmove(m_buffer.get(), m_data.data() + m_pos, kept);
    m_base += m_pos;
    m_pos = 0;
    const size_t wanted = m_bufferBytes - kept;
    const size_t got = std::fread(m_buffer.get() + kept, 1, wanted, m_file.get());
    if (got < wanted)
    {
        m_atEnd = true;
        m_failed = std::ferror(m_file.get()) != 0;
    }
    m_data = std::string_view(m_buffer.get(), kept + got);
    return !m_failed;
}

bool CCostLogReader::Seek(uint64_t offset)
{
    if (!m_file)
    {
        if (offset > m_data.size())
            return false;
        m_pos = static_cast<size_t>(offset);
        return true;
    }
    if (m_failed)
        return false;
    m_data = std::string_view();
    m_pos = 0;
    m_base = offset;
    m_atEnd = false;
    if (std::fseek(m_file.get(), static_cast<long>(offset), SEEK_SET) != 0)
        m_failed = true;
    return !m_failed;
}

bool CCostLogReader::ShortEnds(const char* begin, size_t (&ends)[kMaxFields], bool& marker,
                               bool& kindEnd, bool& zero)
{
    const ChunkBits first = ChunkBitsAt(begin);
    const ChunkBits second = ChunkBitsAt(begin + kChunkBytes);
    // the ';' of the two chunks in turn; a missing one lies at kShortBytes
    size_t n = 0;
    for (uint64_t bits = first.separators; bits != 0 && n < kMaxFields; bits &= bits - 1)
        ends[n++] = static_cast<size_t>(std::countr_zero(bits));
    for (uint64_t bits = second.separators; bits != 0 && n < kMaxFields; bits &= bits - 1)
        ends[n++] = kChunkBytes + static_cast<size_t>(std::countr_zero(bits));
    for (; n < kMaxFields; ++n)
        ends[n] = kShortBytes;
    const size_t name = CCostLogRecord::kName;
    if (ends[name] == kShortBytes)
        return false;
    marker = HoldsMarker(begin + ends[name - 1] + 1, begin + ends[name]);
    const size_t last = ends[CCostLogRecord::kFieldCount - 1 + (marker ? 1 : 0)];
    if (last == kShortBytes)
        return false;
    // a ';' behind such a letter, past the record's own kind field and up
    // to its last
    const uint64_t behindFirst =
        first.separators & first.lastLetters << 1 & ~uint64_t{0} << (kKindBytes + 1);
    const uint64_t behindSecond =
        second.separators & (second.lastLetters << 1 | first.lastLetters >> 63);
    kindEnd = last < kChunkBytes
                  ? (behindFirst & ~(~uint64_t{1} << last)) != 0
                  : (behindFirst | (behindSecond & ~(~uint64_t{1} << (last - kChunkBytes)))) != 0;
    zero = last < kChunkBytes
               ? (first.zeros & ~(~uint64_t{1} << last)) != 0
               : (first.zeros | (second.zeros & ~(~uint64_t{1} << (last - kChunkBytes)))) != 0;
    return true;
}

bool CCostLogReader::SplitShort(const char* begin, CCostLogRecord& record, size_t& length,
                                bool& marker, bool& kindEnd, bool& zero, size_t (&ends)[kMaxFields])
{
    if (!ShortEnds(begin, ends, marker, kindEnd, zero))
        return false;
    record.m_begin[0] = 0;
    record.m_length[0] = static_cast<uint16_t>(ends[0]);
    const auto field = [&](size_t index, size_t at)
    {
        record.m_begin[index] = static_cast<uint16_t>(ends[at - 1] + 1);
        record.m_length[index] = static_cast<uint16_t>(ends[at] - ends[at - 1] - 1);
    };
#pragma GCC unroll 4
    for (size_t i = 1; i < CCostLogRecord::kName; ++i)
        field(i, i);
    // past the marker field
    const size_t skip = marker ? 1 : 0;
#pragma GCC unroll 8
    for (size_t i = CCostLogRecord::kName; i < CCostLogRecord::kFieldCount; ++i)
        field(i, i + skip);
    length = ends[CCostLogRecord::kFieldCount - 1 + skip] + 1;
    return true;
}

CCostLogReader::Result CCostLogReader::Next(CCostLogRecord& record)
{
    const char* begin = nullptr;
    size_t length = 0;
    bool marker = false;
    bool isShort = false;
    for (;;)
    {
        if (!Fill())
            return Result::Unreadable;
        begin = m_data.data() + m_pos;
        const size_t left = m_data.size() - m_pos;
        size_t ends[kMaxFields];
        // most records are short: their fields cannot be too long
        bool kindEnd = true;
        bool zero = false;
        isShort =
            left >= kShortBytes && SplitShort(begin, record, length, marker, kindEnd, zero, ends);
        Result split = Result::Record;
        if (!isShort)
        {
            split = SplitLong(begin, left, record, length, marker, ends);
            // as far as the record reaches, or up to where a field proved too long
            // (an empty log has no buffer, which memchr must not be given)
            const size_t reach = std::min(length, left);
            zero = reach > 0 && std::memchr(begin, 0, reach) != nullptr;
        }
        // the writer never writes a zero byte: a record that holds one is
        // damage (a bad sector, a page a crash zeroed), and so is the stretch
        // of zeros that follows
        if (zero)
        {
            if (!StepOverZeros())
                return Result::Unreadable;
            continue;
        }
        if (!isShort)
        {
            // a field broken off by a killed writer runs on into the next
            // record's kind: overlong, but a torn record, not a log gone wrong
            const size_t next = split == Result::Damaged ? NextRecordStart(begin, left) : 0;
            if (next != 0 && begin[next - 1] != ';')
            {
                m_pos += next;
                ++m_tornRecords;
                continue;
            }
            if (split != Result::Record)
                return split;
        }
        // a torn record costs itself alone: the reading takes up again at the
        // next whole record, which it swallowed or which follows the damage;
        // a record that spilled fields is torn together with them
        const size_t count = CCostLogRecord::kFieldCount + (marker ? 1 : 0);
        size_t resume = kindEnd ? SwallowedStart(begin, left, ends, count) : 0;
        if (resume == 0 && (ends[0] != kKindBytes || KindKey(begin) < 0))
            resume = NextRecordStart(begin, left);
        else if (resume == 0)
            resume = SpillEnd(begin, left, length);
        if (resume == 0)
            break;
        m_pos += resume;
        ++m_tornRecords;
    }
    const bool plain = std::string_view(begin, record.m_length[CCostLogRecord::kKind]) == kKind;
    const unsigned char key = plain ? 0 : CCostLogRecord::kScrambleKey;
    if (isShort)
        CopyWithKey(record.m_text.data(), begin, kShortBytes, key); // one length for all
    else
        CopyWithKey(record.m_text.data(), begin, length, key);
    record.hasMarker = marker;
    record.plain = plain;
    record.raw = std::string_view(begin, length);
    m_pos += length;
    return Result::Record;
}

CCostLogReader::Result CCostLogReader::SplitLong(const char* begin, size_t left,
                                                 CCostLogRecord& record, size_t& length,
                                                 bool& marker, size_t (&ends)[kMaxFields])
{
    // a record never takes more, so a longer stretch holds a field too long
    const size_t scanEnd = std::min(left, kMaxRecordBytes);
    size_t fields = CCostLogRecord::kFieldCount;
    size_t read = 0;   // fields found, the marker field included
    size_t stored = 0; // fields kept
    size_t from = 0;   // where the field being looked at begins
    for (size_t at = 0; read < fields; at += kChunkBytes)
    {
        if (at >= scanEnd)
        {
            length = scanEnd;
            return scanEnd - from > kMaxFieldBytes ? Result::Damaged : Result::End;
        }
        uint64_t found = 0;
        if (at + kChunkBytes <= scanEnd)
            found = SeparatorBits(begin + at);
        else
        {
            char last[kChunkBytes] = {}; // the zeros behind the data are no ';'
            std::memcpy(last, begin + at, scanEnd - at);
            found = SeparatorBits(last);
        }
        for (; found && read < fields; found &= found - 1)
        {
            const size_t end = at + static_cast<size_t>(std::countr_zero(found));
            if (end - from > kMaxFieldBytes)
            {
                length = end;
                return Result::Damaged;
            }
            ends[read] = end;
            ++read;
            // the marker field of the current layout: the name follows
            if (stored == CCostLogRecord::kName && fields == CCostLogRecord::kFieldCount &&
                HoldsMarker(begin + from, begin + end))
                ++fields;
            else
            {
                record.m_begin[stored] = static_cast<uint16_t>(from);
                record.m_length[stored] = static_cast<uint16_t>(end - from);
                ++stored;
            }
            from = end + 1;
        }
    }
    length = from;
    marker = fields > CCostLogRecord::kFieldCount;
    return Result::Record;
}

bool CCostLogReader::StepOverZeros()
{
    // the record the zeros began in, or wiped from its start
    ++m_tornRecords;
    const void* const zero = std::memchr(m_data.data() + m_pos, 0, m_data.size() - m_pos);
    m_pos =
        zero ? static_cast<size_t>(static_cast<const char*>(zero) - m_data.data()) : m_data.size();
    bool tail = false;
    for (;;)
    {
        // up to the first byte after the zeros, which may lie beyond the bytes at hand
        for (;;)
        {
            const char* const at = m_data.data() + m_pos;
            const char* const end = m_data.data() + m_data.size();
            const char* const after = std::find_if(at, end, [](char c) { return c != '\0'; });
            m_pos += static_cast<size_t>(after - at);
            if (after != end || m_atEnd)
                break;
            if (!Fill())
                return false;
        }
        if (!Fill())
            return false;
        // what the zeros left of the record they ended in, then the next whole
        // one; the look-ahead holds both, from the file as from memory
        bool zero = false;
        const size_t resume =
            ResumeAfterZeros(m_data.data() + m_pos, m_data.size() - m_pos, kMaxRecordBytes, zero);
        if (resume == std::string_view::npos)
            break; // other damage, or the end: read as it comes
        tail = tail || resume > 0;
        m_pos += resume;
        if (!zero)
            break;
    }
    if (tail)
        ++m_tornRecords;
    return true;
}
