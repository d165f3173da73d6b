#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{
class ArchiveReader;
class ArchiveWriter;
} // namespace platform

// One speed measurement: when, how fast ("4,127" kilobytes per second) and
// which provider. "providercheck.usr" keeps one per provider, as an archive
// of an object array: the count, then per element its class tag, the
// provider id, the speed, the date's status and the date.
class CProviderCheckData
{
  public:
    static constexpr const char* kClassName = "CProviderCheckData";
    static constexpr uint16_t kSchema = 2;
    static constexpr const char* kFileName = "providercheck.usr";
    enum DateStatus : int32_t
    {
        kDateValid = 0,
        kDateInvalid = 1,
        kDateNull = 2
    };
    using List = std::vector<CProviderCheckData>;

    CProviderCheckData() = default;
    CProviderCheckData(double date, std::string speed, std::string providerId)
        : m_date(date), m_strSpeed(std::move(speed)), m_strProviderId(std::move(providerId))
    {
    }

    // The fields after the class tag.
    void Serialize(platform::ArchiveWriter& archive) const;
    bool Serialize(platform::ArchiveReader& archive);
    // The speed as a number, with "," read as "."; 0 for a text that is none.
    double SpeedValue() const;

    static std::string WriteList(const List& list);
    // False, and the list empty, for anything but a whole array of this
    // class and schema; counts and lengths are checked against the bytes there.
    static bool ReadList(std::string_view data, List& list);
    // A missing or empty file reads as an empty list.
    static bool LoadFile(const std::string& path, List& list);
    // Replaces the file atomically.
    static bool SaveFile(const std::string& path, const List& list);

    double m_date = 0.0; // days since 30.12.1899
    int32_t m_nDateStatus = kDateValid;
    std::string m_strSpeed;
    std::string m_strProviderId;
};
