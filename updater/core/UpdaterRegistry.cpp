/*
 * Reads, writes and deletes registry values and keys, where each static call opens its own key by
 * root and path. Reads answer the caller's default on failure, and writes create a missing key
 * first. SetKey only remembers a root and path for the member ReadDword, which passes them on to
 * the static one.
 */
#include "updater/core/UpdaterRegistry.h"

#include <vector>

using platform::RegAccess;
using platform::RegistryKey;
using platform::RegResult;
using platform::RegRoot;

void CUpdaterRegistry::SetKey(RegRoot root, const std::string& subkey)
{
    m_root = root;
    m_strSubkey = subkey;
}

RegistryKey CUpdaterRegistry::OpenKey(RegRoot root, std::string_view subkey, RegAccess access)
{
    RegistryKey key;
    // A failed open is reported only through IsOpen, so callers test that before they use the key.
    if (RegistryKey::Open(root, subkey, access, key) != RegResult::Success)
        key.Close();
    return key;
}

RegistryKey CUpdaterRegistry::OpenOrCreateKey(RegRoot root, std::string_view subkey)
{
    RegistryKey key = OpenKey(root, subkey, RegAccess::Write);
    // Any failed open leads to Create, not only a missing key. If that fails too, the caller gets
    // a closed key.
    if (!key.IsOpen() && RegistryKey::Create(root, subkey, key) != RegResult::Success)
        key.Close();
    return key;
}

uint32_t CUpdaterRegistry::ReadDword(RegRoot root, std::string_view subkey, std::string_view name,
                                     uint32_t def)
{
    const RegistryKey key = OpenKey(root, subkey, RegAccess::Read);
    uint32_t value = 0;
    if (!key.IsOpen() || key.QueryNumber(name, value) != RegResult::Success)
        return def;
    return value;
}

uint32_t CUpdaterRegistry::ReadDword(std::string_view name, uint32_t def) const
{
    if (!m_root)
        return 0;
    return ReadDword(*m_root, m_strSubkey, name, def);
}

std::string CUpdaterRegistry::ReadString(RegRoot root, std::string_view subkey,
                                         std::string_view name, const std::string& def)
{
    const RegistryKey key = OpenKey(root, subkey, RegAccess::Read);
    std::string text;
    // A closed key and a failed query both give def, so the caller cannot tell a missing value
    // from an unreadable one.
    if (!key.IsOpen() || key.QueryText(name, text) != RegResult::Success)
        return def;
    return text;
}

bool CUpdaterRegistry::WriteDword(RegRoot root, std::string_view subkey, std::string_view name,
                                  uint32_t value)
{
    RegistryKey key = OpenOrCreateKey(root, subkey);
    return key.IsOpen() && key.SetNumber(name, value) == RegResult::Success;
}

bool CUpdaterRegistry::WriteString(RegRoot root, std::string_view subkey, std::string_view name,
                                   std::string_view text)
{
    RegistryKey key = OpenOrCreateKey(root, subkey);
    // The size passed on counts the terminating zero: "abc" is stored as 4 bytes.
    const std::string data = std::string(text) + '\0';
    return key.IsOpen() && key.SetValue(name, platform::RegType::Text, data.data(), data.size()) ==
                               RegResult::Success;
}

RegResult CUpdaterRegistry::DeleteValue(RegRoot root, std::string_view subkey,
                                        std::string_view name)
{
    RegistryKey key;
    // Opened directly and not through OpenKey, which would lose the result that the caller is to
    // get.
    const RegResult r = RegistryKey::Open(root, subkey, RegAccess::Write, key);
    if (r != RegResult::Success)
        return r;
    return key.DeleteValue(name);
}

RegResult CUpdaterRegistry::DeleteKeyTree(const RegistryKey& parent, std::string_view name)
{
    // Tested before anything is deleted: the last step removes the key from parent, and failing
    // only there would leave the key standing with its sub keys already gone.
    if (!parent.IsWritable())
        return RegResult::AccessDenied;
    RegistryKey key;
    RegResult r = parent.OpenSubKey(name, RegAccess::Write, key);
    if (r != RegResult::Success)
        return r;
    for (;;)
    {
        std::string sub;
        // The index stays 0 because each pass deletes the key found there and the next one moves
        // up. Counting upwards over A and B would delete A, then look at index 1 and miss B.
        r = key.EnumSubKey(0, sub);
        if (r == RegResult::NoMoreItems)
            break;
        if (r != RegResult::Success)
            return r;
        // a sub key that stays would come back at index 0 for ever
        r = DeleteKeyTree(key, sub);
        if (r != RegResult::Success)
            return r;
    }
    // The parameter is const, so the deletion goes through a copy of the key.
    RegistryKey writableParent = parent;
    return writableParent.DeleteSubKey(name);
}

bool CUpdaterRegistry::DeleteKeyIfEmpty(RegRoot root, const std::string& path)
{
    RegistryKey key = OpenKey(root, path, RegAccess::Read);
    std::vector<std::string> values;
    std::vector<std::string> subs;
    // A key whose values or sub keys cannot be listed counts as not empty and is kept.
    if (!key.IsOpen() || key.ValueNames(values) != RegResult::Success ||
        key.SubKeyNames(subs) != RegResult::Success || !values.empty() || !subs.empty())
        return false;
    // The handle used for the check is released before the key itself is deleted.
    key.Close();
    return platform::Registry::DeleteKeyTree(root, path) == RegResult::Success;
}
