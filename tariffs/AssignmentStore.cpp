/*
 * Keeps the registrations in two places, a list in memory and a text file of "key=value;" records.
 * Public operations that touch the file, AppendRecord aside, first work out its path again from
 * the settings. Reload fills the list from the file; Remove and SetDate rewrite the file through a
 * callback and then reload, so the list follows what was stored. Add goes the other way, list
 * first and then one appended record. Lookup sees the list only, so a Reload has to come before it
 * can find what the file holds.
 */
#include "tariffs/AssignmentStore.h"

#include "platform/base/Files.h"
#include "platform/base/UserMessage.h"
#include "tariffs/TarifProtocolStore.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifProviderSource.h"
#include "tariffs/TarifSettings.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace
{
constexpr const char* kFileName = "Pelko.dat";
// left by an interrupted removal of an older version
constexpr const char* kOldCopyName = "Pelko.sic";
// 4 << 20 is 4,194,304 bytes; the same limit holds for the read in Reload and for both rewrites.
constexpr uint64_t kMaxFileBytes = 4u << 20;
// The literal is split after each \xFC because a hex escape takes in every hex digit that follows,
// and the "b" and "f" that come next are such digits.
constexpr const char* kFileFault =
    "Die Zuordnungsdatei Pelko.dat konnte nicht gelesen oder geschrieben werden.\r\n"
    "Bitte \xFC"
    "berpr\xFC"
    "fen Sie Ihre Nutzerrechte auf das Dalvano Programmverzeichnis.";
constexpr const char* kCaption = "Dalvano 3.0";

// '=' ends a key, ';' ends a record and '|' ends the entry name inside a value.
bool HoldsSeparator(const std::string& text)
{
    return text.find_first_of(";=|") != std::string::npos;
}
} // namespace

std::string CAssignmentStore::FolderPath()
{
    return m_pSettings ? m_pSettings->GetPATH() : std::string();
}

// Without a folder the path becomes empty, which callers take as having no file: Add and SetDate
// give false, Reload empties the list, and Remove leaves the file out but can still reset the
// counters.
void CAssignmentStore::UpdatePath()
{
    const std::string folder = FolderPath();
    SetPath(folder.empty() ? std::string() : platform::JoinPath(folder, kFileName));
}

bool CAssignmentStore::Add(const std::string& providerId, const std::string& entryName, double date)
{
    CAssignmentEntry entry(providerId, entryName, date);
    // Formatted before the entry is moved into the list, since its strings cannot be relied on
    // after that.
    const std::string value = entry.FormatValue();
    // a separator inside a field would split the record when it is read back
    if (providerId.empty() || HoldsSeparator(providerId) || HoldsSeparator(entryName) ||
        providerId.size() > kMaxKey || entryName.size() > kMaxEntryName)
        return false;
    UpdatePath();
    if (GetPath().empty())
        return false;
    // Nothing looks for an id already present, so two entries can share one: Lookup then answers
    // with the first, while Remove drops all records of the id.
    m_entries.push_back(std::move(entry));
    // a file that cannot be made is reported to the user by the append
    CreateIfMissing();
    return AppendRecord(providerId, value);
}

// Writes both texts as they are to the path set last; Add calls UpdatePath and refuses separators
// and overlong fields before it gets here.
bool CAssignmentStore::AppendRecord(const std::string& key, const std::string& value)
{
    // one write, so a crash cannot leave half a record for the next one to join
    return AppendText(key + "=" + value + ";");
}

bool CAssignmentStore::Lookup(const std::string& providerId, std::string& entryName,
                              double& date) const
{
    for (const CAssignmentEntry& entry : m_entries)
    {
        if (entry.m_strProviderId == providerId)
        {
            entryName = entry.m_strEntryName;
            date = entry.m_dateRegistration;
            return true;
        }
    }
    return false;
}

std::vector<CAssignmentStore::Record> CAssignmentStore::ParseRecords(std::string_view text)
{
    std::vector<Record> records;
    size_t pos = 0;
    while (pos < text.size())
    {
        // The key ends at the first '=', so a further '=' belongs to the value. Nothing is trimmed
        // either: a line break after a ';' would become part of the next key.
        const size_t equals = text.find('=', pos);
        if (equals == std::string_view::npos)
            break;
        const size_t semicolon = text.find(';', equals + 1);
        if (semicolon == std::string_view::npos)
            break; // cut off at the end
        // For "ab=x;" the '=' is at 2 and the ';' at 4: the key is the 2 characters from 0, the
        // value the 4 - 2 - 1 = 1 character from 3, and the next record starts at 5.
        records.emplace_back(std::string(text.substr(pos, equals - pos)),
                             std::string(text.substr(equals + 1, semicolon - equals - 1)));
        pos = semicolon + 1;
    }
    return records;
}

void CAssignmentStore::ReportFileFault()
{
    platform::ShowUserMessage(kFileFault, kCaption, platform::MessageIcon::Error);
}

bool CAssignmentStore::Reload()
{
    UpdatePath();
    if (GetPath().empty())
    {
        m_entries.clear();
        return true;
    }
    const std::string path = platform::NativePath(GetPath());
    const std::string oldCopy = platform::JoinPath(platform::DirName(path), kOldCopyName);
    // The old copy steps in only when the file itself is absent, so it cannot replace newer
    // records. This has to come before the read, which would otherwise find no file and empty the
    // list.
    if (!platform::FileExists(path) && platform::FileExists(oldCopy))
        std::rename(oldCopy.c_str(), path.c_str());
    std::string text;
    if (!platform::ReadWholeFile(path, text, kMaxFileBytes))
    {
        // Only a file that does not exist counts as empty; if access fails for another reason,
        // such as missing rights on the folder, the fault is reported instead.
        if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT)
        {
            m_entries.clear(); // no file, no assignments
            return true;
        }
        ReportFileFault();
        return false;
    }
    // Cleared only after the read has succeeded, which is what lets a failed read leave the list
    // alone.
    m_entries.clear();
    for (const Record& record : ParseRecords(text))
    {
        CAssignmentEntry entry;
        entry.m_strProviderId = record.first;
        if (!CAssignmentEntry::ParseValue(record.second, entry.m_strEntryName,
                                          entry.m_dateRegistration))
            continue;
        // With no provider source set, each record whose value parses is kept and no flag is
        // touched.
        if (m_pProviders)
        {
            CTarifProvider* provider = m_pProviders->FindProvider(entry.m_strProviderId);
            if (!provider)
                continue; // the record stays in the file
            provider->SetRegistered(true);
        }
        m_entries.push_back(std::move(entry));
    }
    return true;
}

bool CAssignmentStore::Remove(const std::string& providerId, bool resetCounters)
{
    UpdatePath();
    if (!GetPath().empty())
    {
        // Builds the new text from the parsed records, so a cut-off last record goes too.
        const auto withoutProvider = [&providerId](const std::string& text)
        {
            std::string kept;
            for (const Record& record : ParseRecords(text))
                if (record.first != providerId)
                    kept += record.first + "=" + record.second + ";";
            return kept;
        };
        // the old file or the new one, never a half-written one, and no
        // record that another process appends meanwhile is lost
        if (!Rewrite(kMaxFileBytes, withoutProvider))
        {
            ReportFileFault();
            return false;
        }
        Reload();
    }
    // Reached only when the rewrite succeeded or there is no path, so a failed removal keeps the
    // counters.
    if (resetCounters && m_pCounters)
        m_pCounters->RemoveProvider(providerId);
    return true;
}

bool CAssignmentStore::SetDate(const std::string& providerId, double date)
{
    UpdatePath();
    if (GetPath().empty())
        return false;
    bool found = false;
    // Records of other ids, and those whose value does not parse, are written back unchanged.
    // `found` is captured by reference because the code after the rewrite needs to know whether a
    // record matched.
    const auto withDate = [&providerId, date,
                           &found](const std::string& text) -> std::optional<std::string>
    {
        std::string out;
        for (const Record& record : ParseRecords(text))
        {
            std::string value = record.second;
            CAssignmentEntry entry(record.first, std::string(), 0.0);
            if (record.first == providerId &&
                CAssignmentEntry::ParseValue(record.second, entry.m_strEntryName,
                                             entry.m_dateRegistration))
            {
                entry.m_dateRegistration = date;
                value = entry.FormatValue();
                found = true;
            }
            out += record.first + "=" + value + ";";
        }
        // No text is handed back when no record matched; whatever Rewrite makes of that, SetDate
        // ends with false because `found` stays false.
        if (!found)
            return std::nullopt;
        return out;
    };
    if (!Rewrite(kMaxFileBytes, withDate))
    {
        ReportFileFault();
        return false;
    }
    Reload();
    std::string entryName;
    double stored = 0.0;
    // Reads the date back from the reloaded list, so the provider gets what the file now says and
    // not the argument.
    if (!found || !Lookup(providerId, entryName, stored))
        return false;
    if (CTarifProvider* provider = m_pProviders ? m_pProviders->FindProvider(providerId) : nullptr)
        provider->SetRegistrationDate(stored); // the day, as the file keeps it
    return true;
}
