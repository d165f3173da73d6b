#pragma once
#include "platform/archive/ArchiveExport.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace platform
{
// Writes the little-endian object archive form that the stored counter files
// and lists use: plain numbers, counts, length-prefixed strings and class tags
// numbered in order of first appearance.
class PLATFORM_ARCHIVE_API ArchiveWriter
{
  public:
    void WriteU8(uint8_t value);
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteI32(int32_t value) { WriteU32(static_cast<uint32_t>(value)); }
    void WriteDouble(double value);
    // A count: 2 bytes, or 0xFFFF and 4 bytes for large ones.
    void WriteCount(uint32_t count);
    // A string: its length (1 byte, or 0xFF + 2 bytes, or 0xFF 0xFFFF + 4 bytes)
    // and its bytes, no terminator.
    void WriteString(std::string_view text);
    // The tag in front of an object: the class with its schema at the first
    // object of that class, after that its number. Each object also takes a
    // number, so the numbers go on as the reader counts them.
    void WriteObjectTag(std::string_view className, uint16_t schema);

    const std::string& Data() const { return m_data; }

  private:
    std::string m_data;
    std::map<std::string, uint32_t, std::less<>> m_classes;
    uint32_t m_nextIndex = 1;
};
} // namespace platform
