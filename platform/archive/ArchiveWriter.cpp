/*
 * Appends values to a growing string of bytes. Wider numbers are split down to WriteU8, low part
 * first, so the result does not depend on the byte order of the host. Object tags depend on
 * earlier ones: classes and objects share one running number, and a class is written by name only
 * once.
 */
#include "platform/archive/ArchiveWriter.h"

#include <cstring>

namespace platform
{
namespace
{
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
} // namespace

void ArchiveWriter::WriteU8(uint8_t value)
{
    m_data.push_back(static_cast<char>(value));
}

void ArchiveWriter::WriteU16(uint16_t value)
{
    WriteU8(static_cast<uint8_t>(value & 0xFF));
    WriteU8(static_cast<uint8_t>(value >> 8));
}

void ArchiveWriter::WriteU32(uint32_t value)
{
    WriteU16(static_cast<uint16_t>(value & 0xFFFF));
    WriteU16(static_cast<uint16_t>(value >> 16));
}

void ArchiveWriter::WriteDouble(double value)
{
    uint64_t bits = 0;
    static_assert(sizeof(bits) == sizeof(value));
    std::memcpy(&bits, &value, sizeof(bits));
    WriteU32(static_cast<uint32_t>(bits & 0xFFFFFFFFu));
    WriteU32(static_cast<uint32_t>(bits >> 32));
}

void ArchiveWriter::WriteCount(uint32_t count)
{
    // 0xFFFF itself needs the long form, because in two bytes it would be read as the mark for it.
    if (count < 0xFFFF)
    {
        WriteU16(static_cast<uint16_t>(count));
        return;
    }
    WriteU16(0xFFFF);
    WriteU32(count);
}

void ArchiveWriter::WriteString(std::string_view text)
{
    // The two-byte form ends at 0xFFFD; a length of 0xFFFE already takes four bytes.
    const size_t length = text.size();
    if (length < 0xFF)
    {
        WriteU8(static_cast<uint8_t>(length));
    }
    else if (length < 0xFFFE)
    {
        WriteU8(0xFF);
        WriteU16(static_cast<uint16_t>(length));
    }
    else
    {
        WriteU8(0xFF);
        WriteU16(0xFFFF);
        WriteU32(static_cast<uint32_t>(length));
    }
    m_data.append(text.data(), length);
}

void ArchiveWriter::WriteObjectTag(std::string_view className, uint16_t schema)
{
    auto it = m_classes.find(className);
    if (it == m_classes.end())
    {
        WriteU16(kNewClassTag);
        WriteU16(schema);
        WriteU16(static_cast<uint16_t>(className.size()));
        m_data.append(className.data(), className.size());
        m_classes.emplace(std::string(className), m_nextIndex++);
    }
    else
    {
        // The high bit marks a known class: class 1 becomes 0x8001, stored as 01 80.
        WriteU16(static_cast<uint16_t>(kClassTag | it->second));
    }
    ++m_nextIndex; // the object itself
}
} // namespace platform
