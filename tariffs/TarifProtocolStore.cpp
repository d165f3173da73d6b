/*
 * Keeps the usage counters by provider id in memory and moves them to and from one archive file.
 * Load reads the file whole and lets Parse rebuild the map; Save and Export turn the map back into
 * bytes and replace the file in one step. Add and RemoveProvider save at once, while a change made
 * through a pointer from Lookup needs a Save by the caller.
 */
#include "tariffs/TarifProtocolStore.h"

#include "platform/archive/ArchiveReader.h"
#include "platform/archive/ArchiveWriter.h"
#include "platform/base/Files.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifProviderSource.h"
#include "tariffs/TarifSettings.h"

namespace
{
constexpr const char* kFileName = "free.log";
// the smallest record: a one-byte key length, an empty key, a class
// reference and the 24 bytes of fields
constexpr size_t kMinRecordBytes = 1 + 2 + 24;
constexpr uint64_t kMaxFileBytes = 16u << 20;
} // namespace

std::string CTarifProtocolStore::FilePath(const std::string& folder) const
{
    std::string base = folder;
    if (base.empty())
        base = m_pSettings ? m_pSettings->GetPATH() : std::string();
    if (base.empty())
        return std::string(); // no folder known: never a file in the working folder
    return platform::JoinPath(base, kFileName);
}

std::string CTarifProtocolStore::Serialize(const RecordMap& records)
{
    platform::ArchiveWriter archive;
    archive.WriteCount(static_cast<uint32_t>(records.size()));
    for (const auto& [id, record] : records)
    {
        archive.WriteString(id);
        archive.WriteObjectTag(CTarifProtocol::kClassName, CTarifProtocol::kSchema);
        record->Serialize(archive);
    }
    return archive.Data();
}

bool CTarifProtocolStore::Parse(std::string_view data, RecordMap& records)
{
    records.clear();
    platform::ArchiveReader archive(data);
    // A record takes at least 27 bytes, so with 270 bytes left a count of 10 passes and 11 is
    // refused.
    const uint32_t count = archive.ReadCount();
    // a count the file cannot hold is damage, not a reason to loop
    if (!archive.Ok() || count > archive.Remaining() / kMinRecordBytes)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string id = archive.ReadString();
        std::string className;
        uint16_t schema = 0;
        const auto tag = archive.ReadObjectTag(className, schema);
        if (tag == platform::ArchiveReader::TagKind::Null)
        {
            // A null object holds no counters; it also takes out an earlier entry of the same id.
            records.erase(id);
            continue;
        }
        auto record = std::make_unique<CTarifProtocol>();
        // The fields are read only once class and schema fit; one bad record discards those before
        // it too.
        if (tag != platform::ArchiveReader::TagKind::Object ||
            className != CTarifProtocol::kClassName || schema != CTarifProtocol::kSchema ||
            !record->Serialize(archive))
        {
            records.clear();
            return false;
        }
        // For a duplicate id the later record wins.
        records[std::move(id)] = std::move(record);
    }
    // Catches a failed read in a null entry, where no record's own check ran.
    if (!archive.Ok())
    {
        records.clear();
        return false;
    }
    return true;
}

bool CTarifProtocolStore::Load(CTarifProviderSource* providers, const std::string& folder)
{
    m_pProviders = providers;
    // Cleared before reading, so a missing file leaves the store empty as well.
    m_records.clear();
    const std::string path = FilePath(folder);
    std::string data;
    if (path.empty() || !platform::ReadWholeFile(platform::NativePath(path), data, kMaxFileBytes) ||
        data.empty())
        return false;
    return Parse(data, m_records);
}

bool CTarifProtocolStore::Save() const
{
    return Export(std::string());
}

bool CTarifProtocolStore::Export(const std::string& folder) const
{
    const std::string path = FilePath(folder);
    if (path.empty())
        return false;
    return platform::AtomicReplace(platform::NativePath(path), Serialize(m_records));
}

void CTarifProtocolStore::Add(const std::string& id, const CTarifProtocol& record)
{
    // Copied before the old record is freed, so the argument may be the stored one itself.
    // Pointers that Lookup gave out for this id become invalid.
    m_records[id] = std::make_unique<CTarifProtocol>(record);
    Save();
}

bool CTarifProtocolStore::Lookup(const std::string& id, CTarifProtocol*& record) const
{
    auto it = m_records.find(id);
    if (it == m_records.end())
        return false;
    // The store still owns the record; on a miss the caller's pointer is left as it was.
    record = it->second.get();
    return true;
}

bool CTarifProtocolStore::RemoveProvider(const std::string& id)
{
    if (id.empty())
        return false;
    if (m_pProviders)
    {
        // The provider carries counters of its own, which erasing the record would not reset.
        if (CTarifProvider* provider = m_pProviders->FindProvider(id))
        {
            provider->SetCalls(0);
            provider->SetOnlineMinutes(0);
            provider->SetResetDay(1);
            provider->SetPeriodDate(0.0);
            provider->SetRegistrationDate(0.0);
        }
    }
    const bool removed = m_records.erase(id) > 0;
    Save();
    return removed;
}
