#include "costs/CostLogReader.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
constexpr char kScrambledMarker =
    static_cast<char>(CCostLogRecord::kMarkerByte ^ CCostLogRecord::kScrambleKey);
constexpr std::string_view kKind = "default";

constexpr size_t kMaxRecordBytes = CCostLogRecord::kMaxRecordBytes;
constexpr size_t kBlockBytes = 256 * 1024;

// Fields are short: the bytes are looked at many at a time.
constexpr uint64_t kEveryByte = 0x0101010101010101ULL;

// Eight bytes, the first in the lowest bits.
uint64_t Word(const char* at)
{
    uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

// One bit for each of the 64 bytes that holds a ';', the first byte's the
// lowest: the bits of a whole record or two come out of one loop, with no
// branch on where its fields end. Sixteen bytes are compared at once where
// the processor can.
constexpr size_t kChunkBytes = 64;
// a record within two chunks is split in one go
constexpr size_t kShortBytes = 2 * kChunkBytes;
typedef char Bytes16 __attribute__((vector_size(16)));
uint64_t SeparatorBits(const char* at)
{
    uint64_t bits = 0;
    for (size_t i = 0; i < kChunkBytes / 16; ++i)
    {
        Bytes16 bytes;
        std::memcpy(&bytes, at + 16 * i, sizeof bytes);
        const Bytes16 found = bytes == ';'; // every byte 0, or all ones where ';' stands
        const char* const flags = reinterpret_cast<const char*>(&found);
        for (size_t half = 0; half < 2; ++half)
        {
            // one bit of every byte, gathered into the top byte
            const uint64_t ones = Word(flags + 8 * half) & kEveryByte;
            bits |= (ones * 0x0102040810204080ULL >> 56) << (16 * i + 8 * half);
        }
    }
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

// Copies the bytes, each exclusive-or the key.
void CopyWithKey(char* out, const char* in, size_t length, unsigned char key)
{
    const uint64_t keys = kEveryByte * key;
    size_t i = 0;
    for (; i + 8 <= length; i += 8)
    {
        const uint64_t word = Word(in + i) ^ keys;
        std::memcpy(out + i, &word, sizeof word);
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
    // the blocks are read straight into our buffer
    std::setvbuf(m_file.get(), nullptr, _IONBF, 0);
    m_buffer.resize(kBlockBytes + kMaxRecordBytes);
}

bool CCostLogReader::Fill()
{
    if (m_failed)
        return false;
    if (m_atEnd || m_data.size() - m_pos >= kMaxRecordBytes)
        return true;
    const size_t kept = m_data.size() - m_pos;
    if (kept > 0)
        std::memmove(m_buffer.data(), m_data.data() + m_pos, kept);
    m_base += m_pos;
    m_pos = 0;
    const size_t wanted = m_buffer.size() - kept;
    const size_t got = std::fread(m_buffer.data() + kept, 1, wanted, m_file.get());
    if (got < wanted)
    {
        m_atEnd = true;
        m_failed = std::ferror(m_file.get()) != 0;
    }
    m_data = std::string_view(m_buffer.data(), kept + got);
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

bool CCostLogReader::ShortEnds(const char* begin, size_t (&ends)[kMaxFields], bool& marker)
{
    // the ';' of the first two chunks, taken in turn without a branch on
    // where one chunk's run out; a missing one lies at kShortBytes
    uint64_t first = SeparatorBits(begin);
    uint64_t second = SeparatorBits(begin + kChunkBytes);
    for (size_t& end : ends)
    {
        const bool inFirst = first != 0;
        const uint64_t bits = inFirst ? first : second;
        end = bits ? (inFirst ? 0 : kChunkBytes) + static_cast<size_t>(std::countr_zero(bits))
                   : kShortBytes;
        first = inFirst ? first & (first - 1) : first;
        second = inFirst ? second : second & (second - 1);
    }
    const size_t name = CCostLogRecord::kName;
    if (ends[name] == kShortBytes)
        return false;
    marker = HoldsMarker(begin + ends[name - 1] + 1, begin + ends[name]);
    return ends[CCostLogRecord::kFieldCount - 1 + (marker ? 1 : 0)] != kShortBytes;
}

bool CCostLogReader::SplitShort(const char* begin, CCostLogRecord& record, size_t& length,
                                bool& marker)
{
    size_t ends[kMaxFields];
    if (!ShortEnds(begin, ends, marker))
        return false;
    for (size_t field = 0; field < CCostLogRecord::kFieldCount; ++field)
    {
        // past the marker field
        const size_t at = field < CCostLogRecord::kName || !marker ? field : field + 1;
        const size_t from = at == 0 ? 0 : ends[at - 1] + 1;
        record.m_begin[field] = static_cast<uint16_t>(from);
        record.m_length[field] = static_cast<uint16_t>(ends[at] - from);
    }
    length = ends[CCostLogRecord::kFieldCount - 1 + (marker ? 1 : 0)] + 1;
    return true;
}

bool CCostLogReader::PeekName(std::string_view& name, bool& plain, size_t& length)
{
    if (!Fill() || m_data.size() - m_pos < kShortBytes)
        return false;
    const char* const begin = m_data.data() + m_pos;
    size_t ends[kMaxFields];
    bool marker = false;
    if (!ShortEnds(begin, ends, marker))
        return false;
    const size_t at = CCostLogRecord::kName + (marker ? 1 : 0);
    name = std::string_view(begin + ends[at - 1] + 1, ends[at] - ends[at - 1] - 1);
    plain = std::string_view(begin, ends[0]) == kKind;
    length = ends[CCostLogRecord::kFieldCount - 1 + (marker ? 1 : 0)] + 1;
    return true;
}

CCostLogReader::Result CCostLogReader::Next(CCostLogRecord& record)
{
    if (!Fill())
        return Result::Unreadable;
    const char* const begin = m_data.data() + m_pos;
    const size_t left = m_data.size() - m_pos;
    size_t length = 0;
    bool marker = false;
    // most records are short: their fields cannot be too long
    const bool isShort = left >= kShortBytes && SplitShort(begin, record, length, marker);
    if (!isShort)
    {
        const Result split = SplitLong(begin, left, record, length, marker);
        if (split != Result::Record)
            return split;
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
                                                 bool& marker)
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
            return scanEnd - from > kMaxFieldBytes ? Result::Damaged : Result::End;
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
                return Result::Damaged;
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
