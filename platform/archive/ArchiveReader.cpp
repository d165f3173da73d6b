/*
 * Decodes numbers, strings, counts and object tags from a byte view. Every read ends in Take,
 * which either moves on by the whole count or sets the failed state, and the wider reads are put
 * together from the narrower ones. Tags depend on those before them, so they have to be read in
 * the order in which they were written.
 */
#include "platform/archive/ArchiveReader.h"

#include <cstring>

namespace platform
{
bool ArchiveReader::Take(size_t count, const char*& bytes)
{
    // Subtracting the position cannot wrap, since it never passes the size; adding a damaged
    // length to it might.
    if (!m_ok || m_data.size() - m_pos < count)
    {
        m_ok = false;
        return false;
    }
    bytes = m_data.data() + m_pos;
    m_pos += count;
    return true;
}

uint8_t ArchiveReader::ReadU8()
{
    const char* p = nullptr;
    return Take(1, p) ? static_cast<uint8_t>(p[0]) : 0;
}

uint16_t ArchiveReader::ReadU16()
{
    const char* p = nullptr;
    if (!Take(2, p))
        return 0;
    return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}

uint32_t ArchiveReader::ReadU32()
{
    // Separate statements fix the order, low half first. Within one expression the order of the
    // two calls would be open.
    const uint32_t low = ReadU16();
    const uint32_t high = ReadU16();
    return m_ok ? (low | high << 16) : 0;
}

double ArchiveReader::ReadDouble()
{
    const uint64_t low = ReadU32();
    const uint64_t high = ReadU32();
    if (!m_ok)
        return 0.0;
    const uint64_t bits = low | high << 32;
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

uint32_t ArchiveReader::ReadCount()
{
    const uint16_t count = ReadU16();
    return count == 0xFFFF ? ReadU32() : count;
}

std::string ArchiveReader::ReadString()
{
    size_t length = ReadU8();
    if (length == 0xFF)
    {
        length = ReadU16();
        if (length == 0xFFFF)
            length = ReadU32();
    }
    const char* p = nullptr;
    if (!Take(length, p))
        return {};
    return std::string(p, length);
}

ArchiveReader::TagKind ArchiveReader::ReadObjectTag(std::string& className, uint16_t& schema)
{
    const uint16_t tag = ReadU16();
    if (!m_ok)
        return TagKind::Bad;
    if (tag == 0)
        return TagKind::Null;
    if (tag == 0xFFFF)
    {
        ClassEntry entry;
        entry.schema = ReadU16();
        const uint16_t length = ReadU16();
        const char* p = nullptr;
        if (!Take(length, p))
            return TagKind::Bad;
        entry.name.assign(p, length);
        className = entry.name;
        schema = entry.schema;
        // A class and its first object take two numbers in a row: the first class is 1, its object
        // 2. A later tag 0x8001 then means that class.
        m_classes.emplace(m_nextIndex++, std::move(entry));
        ++m_nextIndex; // the object
        return TagKind::Object;
    }
    if ((tag & 0x8000) == 0 || tag == 0xFFFE)
        return TagKind::Bad; // object reference or a wide tag: not in our files
    auto it = m_classes.find(tag & 0x7FFFu);
    if (it == m_classes.end())
        return TagKind::Bad;
    className = it->second.name;
    schema = it->second.schema;
    ++m_nextIndex;
    return TagKind::Object;
}
} // namespace platform
