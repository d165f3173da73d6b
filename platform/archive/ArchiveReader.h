#pragma once
#include "platform/archive/ArchiveExport.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace platform
{
// Reads the form ArchiveWriter writes. Every read checks the bytes left, so
// a cut or damaged file only sets the failed state: after the first failure
// every read returns 0 or empty and Ok() stays false.
class PLATFORM_ARCHIVE_API ArchiveReader
{
  public:
    // The reader keeps a view: the data must outlive it.
    explicit ArchiveReader(std::string_view data) : m_data(data) {}

    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    double ReadDouble();
    uint32_t ReadCount();
    std::string ReadString();

    enum class [[nodiscard]] TagKind{
        Object, // an object of the class named in `className` follows
        Null,   // a missing object
        Bad     // a reference to an earlier object, an unknown number, or a cut tag
    };
    // Reads an object tag; for a new class also its schema and name.
    TagKind ReadObjectTag(std::string& className, uint16_t& schema);

    bool Ok() const { return m_ok; }
    void Fail() { m_ok = false; }
    size_t Remaining() const { return m_ok ? m_data.size() - m_pos : 0; }

  private:
    DALVANO_HIDDEN bool Take(size_t count, const char*& bytes);

    struct DALVANO_HIDDEN ClassEntry
    {
        std::string name;
        uint16_t schema = 0;
    };
    std::string_view m_data;
    size_t m_pos = 0;
    bool m_ok = true;
    std::map<uint32_t, ClassEntry> m_classes;
    uint32_t m_nextIndex = 1;
};
} // namespace platform
