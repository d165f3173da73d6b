#pragma once
#include <string>

namespace platform
{
// Which texts may name a phonebook entry.
class RasNameRules
{
  public:
    // Not empty or blank, at most 256 bytes, not beginning with ".", without
    // "/", ".." or control characters.
    static bool IsValid(const std::string& name);
};
} // namespace platform
