/*
 * Keeps a list of time servers with failure counts and carries it between a text file and a binary
 * cache. Load takes the cache while its stored time equals the text file's modification time;
 * otherwise it parses the text and writes a new cache, with the counts back at 0. Callers change
 * the entries in memory and call Save to keep the counts for the next Load.
 */
#include "clock/TimeServerList.h"

#include "platform/base/Files.h"

#include <cstring>

namespace
{
constexpr size_t kHeaderBytes = 8;
// A host longer than 255 characters is rejected, so cutting a line at 511 can't shorten one that
// would have been accepted.
constexpr size_t kMaxLine = 511;
constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

void PutLe32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

// The cast to uint8_t matters: a plain char of 0x80 or more may be negative, and its sign bits
// would overwrite the higher bytes already read.
uint32_t GetLe32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return value;
}
} // namespace

std::string CTimeServerList::Path(const char* name) const
{
    return platform::JoinPath(m_folder, name);
}

std::vector<CTimeServerList::Entry> CTimeServerList::ParseList(const std::string& text)
{
    std::vector<Entry> entries;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, std::min(end - start, kMaxLine));
        start = end + 1;
        const std::string host = line.substr(0, line.find_first_of("\r\n "));
        // a zero byte would cut the name short in the cache's records
        if (!host.empty() && host.size() < kHostBytes && host.find('\0') == std::string::npos)
            entries.push_back({host, 0});
    }
    return entries;
}

std::string CTimeServerList::Encode(int64_t listTime, const std::vector<Entry>& entries)
{
    std::string out;
    PutLe32(out, static_cast<uint32_t>(listTime));
    PutLe32(out, static_cast<uint32_t>(entries.size()));
    for (const Entry& entry : entries)
    {
        std::string host = entry.host.substr(0, kHostBytes - 1);
        host.resize(kHostBytes, '\0');
        out += host;
        PutLe32(out, static_cast<uint32_t>(entry.failures));
    }
    return out;
}

bool CTimeServerList::Decode(const std::string& bytes, int64_t& listTime,
                             std::vector<Entry>& entries)
{
    if (bytes.size() < kHeaderBytes)
        return false;
    listTime = GetLe32(bytes, 0);
    const uint32_t count = GetLe32(bytes, 4);
    entries.clear();
    // Both the stored count and the bytes present limit the loop: with a count of 3 and 600 bytes,
    // the records at 8 and 268 are read and the one at 528 is not, as it would end at 788.
    for (size_t at = kHeaderBytes; entries.size() < count && at + kEntryBytes <= bytes.size();
         at += kEntryBytes)
    {
        const char* host = bytes.data() + at;
        entries.push_back({std::string(host, ::strnlen(host, kHostBytes)),
                           static_cast<int32_t>(GetLe32(bytes, at + kHostBytes))});
    }
    return true;
}

bool CTimeServerList::ReadCache(int64_t listTime)
{
    std::string bytes;
    int64_t cachedTime = 0;
    std::vector<Entry> entries;
    if (!platform::ReadWholeFile(Path(kCacheFile), bytes, kMaxFileBytes) ||
        !Decode(bytes, cachedTime, entries))
        return false;
    // a cache of one entry or none is always rebuilt
    if (cachedTime != static_cast<int64_t>(static_cast<uint32_t>(listTime)) ||
        GetLe32(bytes, 4) <= 1)
        return false;
    m_entries = std::move(entries);
    return true;
}

bool CTimeServerList::Load()
{
    const std::string list = Path(kListFile);
    int64_t listTime = 0;
    const bool listExists = platform::GetModificationTime(list, listTime);
    if (platform::FileExists(Path(kCacheFile)))
    {
        if (!listExists)
            return false;
        if (ReadCache(listTime))
            return true;
    }
    std::string text;
    if (!listExists || !platform::ReadWholeFile(list, text, kMaxFileBytes))
        return false;
    m_entries = ParseList(text);
    // A failed write isn't reported; the entries are loaded all the same.
    Save();
    return true;
}

bool CTimeServerList::Save() const
{
    int64_t listTime = 0;
    // An empty cache is shorter than the header, so Decode refuses it and the next Load with a
    // list file parses the text again.
    if (!platform::GetModificationTime(Path(kListFile), listTime))
        return platform::AtomicReplace(Path(kCacheFile), std::string());
    return platform::AtomicReplace(Path(kCacheFile), Encode(listTime, m_entries));
}
