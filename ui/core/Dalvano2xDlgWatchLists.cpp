// The dialer protection's phonebook-entry and autostart watches: each keeps
// the items it knows, compares the phonebook or the autostart places with
// them on its timer, warns about what is new, and stores its known list.
#include "connection/ActiveProvider.h"
#include "platform/base/Files.h"
#include "platform/loop/MainWindowMessages.h"
#include "settings/ProtectedRecords.h"
#include "settings/Settings.h"
#include "settings/ShellHelpers.h"
#include "ui/core/AutostartChangeDlg.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/DialerWarningWindows.h"
#include "ui/core/NetworkChangeDlg.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>
#include <tuple>

namespace
{
constexpr int kPumpPassesPerEntry = 25;
constexpr int kPumpPassesPerItem = 2;

// The file name without its extension; a name that only begins with a dot keeps it.
std::string FileTitle(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::unique_ptr<CAutostartItem> CopyOf(const CAutostartItem& item)
{
    return std::make_unique<CAutostartItem>(item.GetName(), item.GetPath(), item.GetType());
}
} // namespace

// ---- phonebook entries ----

void CDalvano2xDlg::LoadRasEntries()
{
    // Only a first start takes the phonebook as it is as known: a stored
    // list that is damaged, or gone once the setup has finished, leaves the
    // known list empty, so every entry is reported.
    std::string text;
    switch (m_settings.ReadStoredList(CSettings::kRasEntries, m_bSetupFinished, text))
    {
    case CSettings::StoredList::Read:
        ReadRasEntries(text);
        break;
    case CSettings::StoredList::FirstStart:
        // stored now, not first at the end: a first run that never ends
        // normally would leave the next start to find the list gone
        BuildRasEntries();
        StoreRasEntries(m_mapRasEntries);
        break;
    case CSettings::StoredList::Damaged:
        m_mapRasEntries.clear();
        break;
    }
    // told before the watches report what they find
    if (const std::vector<std::string> damaged = m_settings.TakeDamagedLists(); !damaged.empty())
    {
        m_messageHelper.ShowMessage(CSettings::DamagedListsText(damaged),
                                    platform::PromptButtons::Ok, platform::PromptIcon::Warning);
        // Told once: the allowed entries are stored as they now stand, with
        // nothing allowed, as no answer but "Immer zulassen" would store them
        // again and every later start would tell the same damage anew. The
        // known lists are stored from the answers to what is reported now.
        if (std::find(damaged.begin(), damaged.end(), CSettings::kValidRasEntries) != damaged.end())
            m_settings.StoreProtectedItem(CSettings::kValidRasEntries, std::string());
    }
    // both watches run once now, autostart first; their handlers arm them
    OnTimer(IDT_AUTOSTART_WATCH);
    OnTimer(IDT_RASENTRY_WATCH);
}

void CDalvano2xDlg::ReadRasEntries(const std::string& itemText)
{
    CRasEntryList known;
    if (!CSettings::ParseRasEntries(itemText, known))
    {
        CSettings::LogProtectedItem(CSettings::kRasEntries,
                                    "fails its check; every entry counts as new");
        return;
    }
    for (const auto& item : known)
    {
        CEntryNumber number;
        number.local = item->GetNumber();
        m_mapRasEntries[item->GetName()] = number;
    }
}

void CDalvano2xDlg::BuildRasEntries()
{
    CKnownRasEntries current;
    if (!EnumRasEntries(current, m_bRasWatchStarted != 0))
        return;
    m_mapRasEntries = std::move(current);
    SaveRasEntries(m_mapRasEntries);
}

void CDalvano2xDlg::SaveRasEntries(const CKnownRasEntries& entries)
{
    if (m_bInitComplete)
        StoreRasEntries(entries);
}

void CDalvano2xDlg::StoreRasEntries(const CKnownRasEntries& entries)
{
    std::string records;
    for (const auto& [name, number] : entries)
        records += CProtectedRecords::MakeRecord({name, number.Joined()});
    m_settings.StoreProtectedItem(CSettings::kRasEntries, records);
}

bool CDalvano2xDlg::EnumRasEntries(CKnownRasEntries& entries, bool pump)
{
    if (!m_pController)
        return true;
    COnlineSession& session = m_pController->GetSession();
    if (session.EnumEntries() != 0)
        return true;
    const uint32_t count = session.GetEntryCount();
    if (count == 0xFFFFFFFFu)
        return true;
    // The names first: what runs while this pumps may list the entries anew
    // in the same session.
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i)
    {
        char name[256] = "";
        if (session.GetEntryName(name, i) == 0)
            names.emplace_back(name);
    }
    for (const std::string& name : names)
    {
        if (name != kProductEntryName && name != "Dalvano")
        {
            // whole, however long: a change anywhere in it is a change
            CEntryNumber number;
            CDialerProtectionCheck::ReadStoredNumber(session, name, number);
            entries[name] = number;
        }
        if (pump && !PumpMessagesWithPause(kPumpPassesPerEntry))
            return false;
    }
    return true;
}

void CDalvano2xDlg::FindNewRasEntries(const CKnownRasEntries& current,
                                      const CKnownRasEntries& known, CKnownRasEntries& found)
{
    found.clear();
    for (const auto& [name, number] : current)
    {
        const auto it = known.find(name);
        if (it == known.end() || it->second.Joined() != number.Joined())
            found[name] = number;
    }
}

bool CDalvano2xDlg::WarnNewRasEntries(const CKnownRasEntries& found)
{
    const int level = m_settings.GetRasEntryWatch();
    bool warned = false;
    for (const auto& [name, number] : found)
    {
        const bool warn = level == 2 || (level == 1 && IsDialerNumber(number));
        if (!warn)
            continue;
        CONNECTION_DATA data{};
        std::strncpy(data.szEntryName, name.c_str(), sizeof data.szEntryName - 1);
        data.hRasConn = 0;
        ShowNetworkWarning(CNetworkChangeDlg::kKindEntry, data, number.Joined(), false);
        warned = true;
    }
    return !warned;
}

void CDalvano2xDlg::SetKnownRasEntries(const CKnownRasEntries& entries)
{
    m_mapRasEntries = entries;
}

void CDalvano2xDlg::WatchRasEntries()
{
    // it runs only while the connection watch does; its own level picks the warnings
    if (m_settings.GetConnectionWatch() == 0 || !m_settings.GetProviderTyp())
        return;
    CKnownRasEntries current;
    const bool whole = EnumRasEntries(current, m_bRasWatchStarted != 0);
    m_bRasWatchStarted = 1;
    if (!whole)
        return;
    CKnownRasEntries found;
    FindNewRasEntries(current, m_mapRasEntries, found);
    if (WarnNewRasEntries(found))
        SetKnownRasEntries(current);
}

void CDalvano2xDlg::TakeCurrentRasEntries(const std::map<std::string, std::string>& shown)
{
    CKnownRasEntries current;
    EnumRasEntries(current, false);
    for (const auto& [name, number] : shown)
    {
        const auto it = current.find(name);
        if (it != current.end() && it->second.Joined() == number)
            m_mapRasEntries[name] = it->second;
    }
}

// ---- autostart ----

void CDalvano2xDlg::ReadAutostart(const std::string& itemText)
{
    if (!CSettings::ParseMyAutostart(itemText, m_arrAutostart))
        CSettings::LogProtectedItem(CSettings::kMyAutostart,
                                    "fails its check; every item counts as new");
}

void CDalvano2xDlg::SaveAutostart(const CAutostartList& items)
{
    m_settings.StoreMyAutostart(items);
}

void CDalvano2xDlg::ScanAutostart()
{
    CAutostartList current;
    if (!ReadAutostartFolders(current, m_bRasWatchStarted != 0))
        return;
    SetKnownAutostart(current);
    SaveAutostart(m_arrAutostart);
}

bool CDalvano2xDlg::ReadAutostartFolders(CAutostartList& items, bool pump)
{
    for (int type = 0; type < CAutostartItem::kTypeCount; ++type)
    {
        platform::RegRoot root;
        std::string path;
        if (CAutostartItem::GetSourceKey(type, root, path))
        {
            if (!ScanRunKey(root, path, items, type, pump))
                return false;
        }
        else if (const std::string folder = CAutostartItem::GetSourceFolder(type);
                 !folder.empty() && !ScanStartupFolder(folder, items, type, pump))
            return false;
    }
    return true;
}

bool CDalvano2xDlg::ScanRunKey(platform::RegRoot root, const std::string& path,
                               CAutostartList& items, int type, bool pump)
{
    platform::RegistryKey key;
    if (platform::RegistryKey::Open(root, path, platform::RegAccess::Read, key) !=
        platform::RegResult::Success)
        return true;
    // Every value whole: a long one neither ends the list nor hides behind a cut.
    for (size_t i = 0;; ++i)
    {
        std::string name, data;
        if (key.EnumValue(i, name, nullptr, &data) != platform::RegResult::Success)
            break;
        data.resize(std::min(data.size(), data.find('\0')));
        items.push_back(std::make_unique<CAutostartItem>(name, data, type));
        if (pump && !PumpMessagesWithPause(kPumpPassesPerItem))
            return false;
    }
    return true;
}

bool CDalvano2xDlg::ScanStartupFolder(const std::string& folder, CAutostartList& items, int type,
                                      bool pump)
{
    std::vector<platform::FolderEntry> entries;
    if (!platform::ListFolder(platform::NativePath(folder), entries))
        return true;
    for (const platform::FolderEntry& entry : entries)
    {
        // the name as it is: a backslash in it is no separator here
        items.push_back(std::make_unique<CAutostartItem>(
            FileTitle(entry.name), CAutostartItem::FolderFilePath(folder, entry.name), type));
        if (pump && !PumpMessagesWithPause(kPumpPassesPerItem))
            return false;
    }
    return true;
}

bool CDalvano2xDlg::IsKnownAutostart(const CAutostartItem& item, const CAutostartList& items)
{
    for (const auto& known : items)
        if (known->GetName() == item.GetName() && known->GetPath() == item.GetPath() &&
            known->GetType() == item.GetType())
            return true;
    return false;
}

void CDalvano2xDlg::FindNewAutostart(const CAutostartList& current, const CAutostartList& known,
                                     CAutostartList& found)
{
    // looked up at once, so a full startup folder costs no more per item
    std::set<std::tuple<int, std::string_view, std::string_view>> knownItems;
    for (const auto& item : known)
        knownItems.emplace(item->GetType(), item->GetName(), item->GetPath());
    for (const auto& item : current)
        if (!knownItems.count({item->GetType(), item->GetName(), item->GetPath()}))
            found.push_back(CopyOf(*item));
}

void CDalvano2xDlg::FreeAutostartItems(CAutostartList& items)
{
    items.clear();
}

void CDalvano2xDlg::SetKnownAutostart(CAutostartList& items)
{
    m_arrAutostart = std::move(items);
    items.clear();
}

void CDalvano2xDlg::WatchAutostart()
{
    if (m_settings.GetAutoStartWatch() == 0 || !m_settings.GetProviderTyp())
        return;
    CAutostartList current;
    if (!ReadAutostartFolders(current, m_bRasWatchStarted != 0))
        return;
    CAutostartList found;
    FindNewAutostart(current, m_arrAutostart, found);
    if (!found.empty())
    {
        ShowAutostartWarning(found);
        return;
    }
    // removed items drop out of the known list
    FreeAutostartItems(m_arrAutostart);
    SetKnownAutostart(current);
}

void CDalvano2xDlg::TakeCurrentAutostart(const CAutostartList& shown)
{
    CAutostartList current;
    ReadAutostartFolders(current, false);
    for (const auto& item : shown)
        if (IsKnownAutostart(*item, current) && !IsKnownAutostart(*item, m_arrAutostart))
            m_arrAutostart.push_back(CopyOf(*item));
}

void CDalvano2xDlg::ShowAutostartWarning(const CAutostartList& items)
{
    if (m_pWarnings)
        m_pWarnings->ShowAutostartWarning(
            std::make_unique<CAutostartChangeDlg>(items, &m_settings));
}

void CDalvano2xDlg::SaveWatchLists()
{
    SaveRasEntries(m_mapRasEntries);
    SaveAutostart(m_arrAutostart);
}
