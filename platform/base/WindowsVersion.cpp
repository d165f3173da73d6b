/*
 * Answers the version query from the override of this process, else from the environment variable,
 * else from the defaults of the struct. The mutex guards only the override; the environment is
 * read afresh on each call that finds none.
 */
#include "platform/base/WindowsVersion.h"

#include <cstdlib>
#include <mutex>
#include <optional>

namespace platform
{
namespace
{
std::mutex g_mutex;
std::optional<WindowsVersion> g_override;

bool ParseNumber(const std::string& text, size_t& pos, int& out)
{
    const size_t start = pos;
    long value = 0;
    // Nine digits at most keep the value within an int; a tenth digit makes the number fail below.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 9)
        value = value * 10 + (text[pos++] - '0');
    if (pos == start || (pos < text.size() && text[pos] >= '0' && text[pos] <= '9'))
        return false;
    out = static_cast<int>(value);
    return true;
}
} // namespace

bool ParseWindowsVersion(const std::string& text, WindowsVersion& out)
{
    // Parsing fills a local copy, so out stays untouched on failure. Build and service pack are
    // cleared but platformId keeps its default: "5.0" gives build 0, an empty service pack and the
    // NT family.
    WindowsVersion v;
    v.build = 0;
    v.servicePack.clear();
    const size_t semicolon = text.find(';');
    const std::string numbers = text.substr(0, semicolon);
    int* fields[] = {&v.major, &v.minor, &v.build, &v.platformId};
    size_t pos = 0;
    size_t count = 0;
    while (count < 4)
    {
        if (!ParseNumber(numbers, pos, *fields[count]))
            return false;
        ++count;
        if (pos == numbers.size())
            break;
        if (numbers[pos++] != '.')
            return false;
    }
    if (count < 2 || pos != numbers.size() || v.platformId > WindowsVersion::kPlatformNt)
        return false;
    if (semicolon != std::string::npos)
        v.servicePack = text.substr(semicolon + 1);
    out = v;
    return true;
}

WindowsVersion GetWindowsVersion()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_override)
            return *g_override;
    }
    WindowsVersion v;
    if (const char* env = std::getenv("DALVANO_WINVER"); env && *env)
        ParseWindowsVersion(env, v); // a malformed value keeps the default
    return v;
}

void SetWindowsVersion(const WindowsVersion* version)
{
    std::lock_guard lock(g_mutex);
    if (version)
        g_override = *version;
    else
        g_override.reset();
}
} // namespace platform
