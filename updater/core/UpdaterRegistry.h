#pragma once
#include "platform/registry/Registry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Single registry values for the updater: short-lived opens by root and path.
class CUpdaterRegistry
{
  public:
    void SetKey(platform::RegRoot root, const std::string& subkey);

    // An open key, or a closed one when it cannot be opened.
    static platform::RegistryKey OpenKey(platform::RegRoot root, std::string_view subkey,
                                         platform::RegAccess access);
    // Opens the key for writing, creating it when it is missing.
    static platform::RegistryKey OpenOrCreateKey(platform::RegRoot root, std::string_view subkey);

    static uint32_t ReadDword(platform::RegRoot root, std::string_view subkey,
                              std::string_view name, uint32_t def);
    // Under the object's key; 0 when no key was set.
    uint32_t ReadDword(std::string_view name, uint32_t def) const;
    static std::string ReadString(platform::RegRoot root, std::string_view subkey,
                                  std::string_view name, const std::string& def);
    static bool WriteDword(platform::RegRoot root, std::string_view subkey, std::string_view name,
                           uint32_t value);
    // Stored with its terminating zero.
    static bool WriteString(platform::RegRoot root, std::string_view subkey, std::string_view name,
                            std::string_view text);
    static platform::RegResult DeleteValue(platform::RegRoot root, std::string_view subkey,
                                           std::string_view name);
    // Deletes the sub key `name` of parent with everything below it. Stops at
    // the first sub key that cannot be deleted and answers its result.
    static platform::RegResult DeleteKeyTree(const platform::RegistryKey& parent,
                                             std::string_view name);
    // Deletes the key when it holds neither values nor sub keys.
    static bool DeleteKeyIfEmpty(platform::RegRoot root, const std::string& path);

  private:
    std::optional<platform::RegRoot> m_root;
    std::string m_strSubkey;
};
