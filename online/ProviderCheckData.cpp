/*
 * Turns the list of speed measurements into archive bytes and back, and loads or saves them as one
 * file. Writer and reader must agree on the order count, then tag and four fields per element;
 * changing one side alone makes existing files unreadable.
 */
#include "online/ProviderCheckData.h"

#include "platform/archive/ArchiveReader.h"
#include "platform/archive/ArchiveWriter.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"

namespace
{
// the smallest element: a class reference, two empty texts, status and date
constexpr size_t kMinElementBytes = 2 + 1 + 1 + 4 + 8;
constexpr uint64_t kMaxFileBytes = 16u << 20;
} // namespace

void CProviderCheckData::Serialize(platform::ArchiveWriter& archive) const
{
    archive.WriteString(m_strProviderId);
    archive.WriteString(m_strSpeed);
    archive.WriteI32(m_nDateStatus);
    archive.WriteDouble(m_date);
}

bool CProviderCheckData::Serialize(platform::ArchiveReader& archive)
{
    // The reads follow the order of the writer exactly, and Ok is asked once for all four.
    m_strProviderId = archive.ReadString();
    m_strSpeed = archive.ReadString();
    m_nDateStatus = archive.ReadI32();
    m_date = archive.ReadDouble();
    return archive.Ok();
}

// Works on a copy, so the stored text keeps its comma: "4,127" gives 4.127.
double CProviderCheckData::SpeedValue() const
{
    std::string text = m_strSpeed;
    for (char& c : text)
        if (c == ',')
            c = '.';
    return platform::ParseDouble(text);
}

std::string CProviderCheckData::WriteList(const List& list)
{
    platform::ArchiveWriter archive;
    archive.WriteCount(static_cast<uint32_t>(list.size()));
    for (const CProviderCheckData& data : list)
    {
        archive.WriteObjectTag(kClassName, kSchema);
        data.Serialize(archive);
    }
    return archive.Data();
}

bool CProviderCheckData::ReadList(std::string_view data, List& list)
{
    list.clear();
    platform::ArchiveReader archive(data);
    const uint32_t count = archive.ReadCount();
    // a count the file cannot hold is damage, not a reason to loop
    if (!archive.Ok() || count > archive.Remaining() / kMinElementBytes)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string className;
        uint16_t schema = 0;
        const auto tag = archive.ReadObjectTag(className, schema);
        // The list can therefore end up shorter than the count.
        if (tag == platform::ArchiveReader::TagKind::Null)
            continue; // an empty slot of the array
        CProviderCheckData element;
        if (tag != platform::ArchiveReader::TagKind::Object || className != kClassName ||
            schema != kSchema || !element.Serialize(archive))
        {
            // One bad element discards those already read, so callers never see a partial list.
            list.clear();
            return false;
        }
        list.push_back(std::move(element));
    }
    return true;
}

bool CProviderCheckData::LoadFile(const std::string& path, List& list)
{
    list.clear();
    std::string data;
    // A failed read counts as success only when there is no file; a file that exists but could not
    // be read gives false.
    if (!platform::ReadWholeFile(platform::NativePath(path), data, kMaxFileBytes))
        return !platform::FileExists(platform::NativePath(path));
    return data.empty() || ReadList(data, list);
}

bool CProviderCheckData::SaveFile(const std::string& path, const List& list)
{
    return platform::AtomicReplace(platform::NativePath(path), WriteList(list));
}
