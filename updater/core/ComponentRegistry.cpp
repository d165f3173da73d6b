/*
 * Stores and reads installed components as registry sub keys below one base key. The other calls
 * get that key through Open, which opens it on first use and leaves it in m_key for the next one;
 * SetBase with a new path closes it, so the next call opens the new base. A base that opens for
 * reading only still serves ReadRecord and Enumerate, while the calls that change something return
 * false.
 */
#include "updater/core/ComponentRegistry.h"

using platform::RegAccess;
using platform::RegistryKey;
using platform::RegResult;
using platform::RegRoot;

namespace
{
constexpr size_t kMaxValueBytes = 520;

bool WriteText(RegistryKey& key, const char* name, const std::string& text)
{
    // The terminator is stored with the text, so the value "1" takes two bytes.
    const std::string data = text + '\0';
    return key.SetValue(name, platform::RegType::Text, data.data(), data.size()) ==
           RegResult::Success;
}
} // namespace

void CComponentRegistry::SetBase(const std::string& path)
{
    if (path == m_strBase)
        return;
    m_strBase = path;
    Close();
}

bool CComponentRegistry::Open()
{
    if (m_key.IsOpen())
        return true;
    m_bReadOnly = false;
    // Write access is tried first and read access is the fallback; m_bReadOnly then keeps its
    // value until Close.
    if (RegistryKey::Open(RegRoot::LocalMachine, m_strBase, RegAccess::Write, m_key) ==
        RegResult::Success)
        return true;
    if (RegistryKey::Open(RegRoot::LocalMachine, m_strBase, RegAccess::Read, m_key) ==
        RegResult::Success)
    {
        m_bReadOnly = true;
        return true;
    }
    m_key.Close();
    return false;
}

bool CComponentRegistry::Close()
{
    const bool wasOpen = m_key.IsOpen();
    m_key.Close();
    m_bReadOnly = false;
    return wasOpen;
}

bool CComponentRegistry::ReadRecord(const std::string& key, CComponentRecord& record)
{
    // Reset before the checks, so a failed read never hands back values of an earlier component.
    record = CComponentRecord{};
    record.m_strKey = key;
    if (key.empty() || !Open())
        return false;
    RegistryKey sub;
    if (m_key.OpenSubKey(key, RegAccess::Read, sub) != RegResult::Success)
        return false;
    // each value on its own: a missing one stays empty
    (void)sub.QueryText(m_szPath, record.m_strPath, kMaxValueBytes);
    (void)sub.QueryText(m_szVersion, record.m_strVersion, kMaxValueBytes);
    (void)sub.QueryText(m_szUninstall, record.m_strUninstall, kMaxValueBytes);
    std::string kept;
    record.m_bKept =
        sub.QueryText(m_szKept, kept, kMaxValueBytes) == RegResult::Success && kept == "1";
    return !record.m_strPath.empty() && !record.m_strVersion.empty();
}

bool CComponentRegistry::AddComponent(const std::string& key, const std::string& version,
                                      const std::string& path, const std::string& uninstall,
                                      const std::string& date)
{
    // m_bReadOnly says something only once the base is open, so it is tested behind Open.
    if (key.empty() || version.empty() || path.empty() || !Open() || m_bReadOnly)
        return false;
    RegistryKey sub;
    if (m_key.CreateSubKey(key, sub) != RegResult::Success)
        return false;
    bool ok = WriteText(sub, m_szPath, path);
    // The write stands before ok, so it runs even when an earlier one failed; the result is true
    // only when all of them went through.
    ok = WriteText(sub, m_szVersion, version) && ok;
    ok = WriteText(sub, m_szDate, date) && ok;
    if (!uninstall.empty())
        ok = WriteText(sub, m_szUninstall, uninstall) && ok;
    else
    {
        // a command of the version installed before no longer belongs to the file
        const RegResult r = sub.DeleteValue(m_szUninstall);
        ok = (r == RegResult::Success || r == RegResult::NotFound) && ok;
    }
    return ok;
}

bool CComponentRegistry::DeleteComponent(const std::string& key)
{
    if (key.empty() || !Open() || m_bReadOnly)
        return false;
    return m_key.DeleteSubKey(key) == RegResult::Success;
}

bool CComponentRegistry::SetKept(const std::string& key, bool kept)
{
    if (key.empty() || !Open() || m_bReadOnly)
        return false;
    RegistryKey sub;
    // Opened, not created: a component that is not recorded gets no half-filled key here.
    if (m_key.OpenSubKey(key, RegAccess::Write, sub) != RegResult::Success)
        return false;
    if (kept)
        return WriteText(sub, m_szKept, "1");
    const RegResult r = sub.DeleteValue(m_szKept);
    return r == RegResult::Success || r == RegResult::NotFound;
}

int CComponentRegistry::Enumerate(std::vector<CComponentRecord>& records,
                                  std::vector<std::string>& otherKeys)
{
    records.clear();
    otherKeys.clear();
    if (!Open())
        return 0;
    std::string name;
    for (size_t index = 0; m_key.EnumSubKey(index, name) == RegResult::Success; ++index)
    {
        CComponentRecord record;
        // ReadRecord's own Open returns at once, as m_key is already open. A sub key that cannot
        // be opened, or lacks a path or version, goes to otherKeys.
        if (ReadRecord(name, record))
            records.push_back(record);
        else
            otherKeys.push_back(name);
    }
    return static_cast<int>(records.size());
}
