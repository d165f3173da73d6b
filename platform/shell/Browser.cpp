/*
 * Hands web addresses, local files and help pages to xdg-open. An address must pass IsWebAddress,
 * and a file or page must exist, before Start launches the opener with it as the single argument.
 * Start answers with the process id, or 0 for failure, and the Open functions turn that into true
 * or false.
 */
#include "platform/shell/Browser.h"

#include "platform/base/ChildProcess.h"
#include "platform/base/Files.h"
#include "platform/base/Text.h"

#include <unistd.h>

#include <string_view>

namespace platform
{
namespace
{
constexpr const char* kOpener = "xdg-open";

bool IsWebAddress(std::string_view url)
{
    size_t rest = 0;
    if (EqualsNoCase(url.substr(0, 7), "http://"))
        rest = 7;
    else if (EqualsNoCase(url.substr(0, 8), "https://"))
        rest = 8;
    else
        return false;
    if (rest >= url.size() || url[rest] == '/')
        return false; // no host
    for (const char c : url)
    {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters without this cast.
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F)
            return false;
    }
    return true;
}

int Start(const std::string& argument)
{
    int pid = 0;
    return ChildProcess::Start({kOpener, argument}, {}, &pid) ? pid : 0;
}

bool Open(const std::string& argument)
{
    return Start(argument) != 0;
}
} // namespace

bool OpenWebAddress(const std::string& url)
{
    return IsWebAddress(url) && Open(url);
}

bool OpenLocalFile(const std::string& path)
{
    std::string full = NativePath(path);
    if (full.empty())
        return false;
    if (full[0] != '/')
    {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd))
            return false;
        full = JoinPath(cwd, full);
    }
    return FileExists(full) && Open(full);
}

std::string HelpPagePath(const std::string& helpFolder, int topic)
{
    const std::string page = JoinPath(helpFolder, std::to_string(topic) + ".html");
    // Topic 0 and negative topics go straight to the contents page.
    if (topic > 0 && FileExists(page))
        return page;
    const std::string contents = JoinPath(helpFolder, "index.html");
    return FileExists(contents) ? contents : std::string();
}

int StartHelpTopic(const std::string& helpFolder, int topic)
{
    const std::string page = HelpPagePath(helpFolder, topic);
    return page.empty() ? 0 : Start(NativePath(page));
}

bool OpenHelpTopic(const std::string& helpFolder, int topic)
{
    return StartHelpTopic(helpFolder, topic) != 0;
}
} // namespace platform
