#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The time servers of "timeserver.srv" (one host per line, maintained
// outside the program) with a failure count each, cached in
// "timeserver.cfg" beside it: the list file's modification time, the
// number of entries, then 260-byte records (host zero-filled to 256 bytes,
// failure count as signed 32-bit little-endian).
class CTimeServerList
{
  public:
    static constexpr const char* kListFile = "timeserver.srv";
    static constexpr const char* kCacheFile = "timeserver.cfg";
    static constexpr size_t kHostBytes = 256;
    static constexpr size_t kEntryBytes = 260;

    struct Entry
    {
        std::string host;
        int32_t failures = 0;
    };

    explicit CTimeServerList(std::string folder) : m_folder(std::move(folder)) {}

    // From the cache while it matches the list file and holds more than one
    // entry, else from the list file (all counts 0), which is then cached.
    // False without the list file.
    bool Load();
    // Writes the cache; only an empty file when the list file is missing.
    bool Save() const;

    std::vector<Entry>& Entries() { return m_entries; }
    const std::vector<Entry>& Entries() const { return m_entries; }

    // The hosts of a list file's text: each line up to its first carriage
    // return, line feed or blank; empty hosts, hosts over 255 characters and
    // hosts with a zero byte are left out.
    static std::vector<Entry> ParseList(const std::string& text);
    static std::string Encode(int64_t listTime, const std::vector<Entry>& entries);
    // False when the header is incomplete; entries stop at the first incomplete one.
    static bool Decode(const std::string& bytes, int64_t& listTime, std::vector<Entry>& entries);

  private:
    std::string Path(const char* name) const;
    bool ReadCache(int64_t listTime);

    std::string m_folder;
    std::vector<Entry> m_entries;
};
