/*
 * Maps Windows shell notions to a Linux desktop: folder names to XDG paths, shortcuts to desktop
 * entries, and besides that free disk space and random GUIDs. Creating, testing and removing a
 * shortcut all go through ShortcutFile, so one link path leads to the same entry each time. For
 * the Exec line, CreateShortcut splits the arguments, and DesktopExecLine quotes them one by one
 * and then escapes the whole line. Nothing is cached: the folder functions read the environment on
 * each call.
 */
#include "platform/shell/Shell.h"

#include "platform/base/Files.h"
#include "platform/base/Text.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace platform
{
namespace
{
std::string Home()
{
    // An unset and an empty HOME are treated alike; without the fallback, "/.local/share" would
    // end up at the root of the file system.
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/tmp";
}

// An absolute XDG base folder from the variable, else the fallback.
std::string XdgDir(const char* variable, const std::string& fallback)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    return fallback;
}

// The first absolute folder of a colon-separated XDG list.
std::string XdgFirstDir(const char* variable, const std::string& fallback)
{
    const char* value = std::getenv(variable);
    if (!value)
        return fallback;
    std::string_view list(value);
    while (!list.empty())
    {
        // Without a further colon, find gives npos and substr takes the whole rest.
        // "share:/opt/share:/usr/share" skips the relative first item and gives "/opt/share".
        size_t colon = list.find(':');
        std::string_view item = list.substr(0, colon);
        if (!item.empty() && item[0] == '/')
            return std::string(item);
        if (colon == std::string_view::npos)
            break;
        list.remove_prefix(colon + 1);
    }
    return fallback;
}

bool EndsWithNoCase(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && EqualsNoCase(text.substr(text.size() - tail.size()), tail);
}

// Escaping of a string value in a desktop entry.
std::string EscapeValue(std::string_view text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Quotes one argument for an Exec line. Without `always`, a plain word stays as it is, while an
// empty argument becomes "" so that it is not lost between the blanks.
std::string QuoteArgument(std::string_view arg, bool always)
{
    static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string out;
    if (!always && !arg.empty() && arg.find_first_of(kReserved) == std::string_view::npos)
        out = arg;
    else
    {
        out = "\"";
        for (char c : arg)
        {
            // Inside double quotes these four still have a meaning and need a backslash; the other
            // reserved characters are covered by the quotes alone.
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    // "%" starts a field code
    std::string result;
    // This runs over quoted and unquoted text alike, since "%" is not among the reserved
    // characters: 50% stays unquoted and still becomes 50%%.
    for (char c : out)
    {
        result += c;
        if (c == '%')
            result += '%';
    }
    return result;
}

// Splits at runs of blanks and tabs, so "  -a   b " gives "-a" and "b" and no empty items. Quotes
// have no meaning here.
std::vector<std::string> SplitArguments(std::string_view text)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i > start)
            out.emplace_back(text.substr(start, i - start));
    }
    return out;
}
} // namespace

std::string UserShellFolder(std::string_view name)
{
    const std::string data = XdgDir("XDG_DATA_HOME", Home() + "/.local/share");
    if (EqualsNoCase(name, "Startup"))
        return XdgDir("XDG_CONFIG_HOME", Home() + "/.config") + "/autostart";
    if (EqualsNoCase(name, "AppData"))
        return data;
    if (EqualsNoCase(name, "Programs"))
        return data + "/applications";
    if (EqualsNoCase(name, "Desktop"))
        return Home() + "/Desktop";
    return {};
}

std::string CommonShellFolder(std::string_view name)
{
    const std::string data = XdgFirstDir("XDG_DATA_DIRS", "/usr/local/share");
    if (EqualsNoCase(name, "Common Startup"))
        return XdgFirstDir("XDG_CONFIG_DIRS", "/etc/xdg") + "/autostart";
    if (EqualsNoCase(name, "Common AppData"))
        return data;
    if (EqualsNoCase(name, "Common Programs"))
        return data + "/applications";
    return {};
}

// Replaces ".lnk" in any case and adds ".desktop" unless it is there already: "Tool.LNK" becomes
// "Tool.desktop", "Tool.1" becomes "Tool.1.desktop". The result always ends in these eight
// characters, which CreateShortcut relies on when it cuts the title.
std::string ShortcutFile(std::string_view linkPath)
{
    std::string path = NativePath(linkPath);
    if (EndsWithNoCase(path, ".lnk"))
        path.resize(path.size() - 4);
    if (!EndsWithNoCase(path, ".desktop"))
        path += ".desktop";
    return path;
}

std::string DesktopExecLine(std::string_view target, const std::vector<std::string>& arguments)
{
    std::string line = QuoteArgument(target, true);
    for (const auto& arg : arguments)
        line += " " + QuoteArgument(arg, false);
    // Two layers, in this order: the argument a$b is first quoted as "a\$b", then the string
    // escaping doubles the backslash to "a\\$b". A reader undoes them in reverse.
    return EscapeValue(Cp1252ToUtf8(line));
}

bool CreateShortcut(std::string_view linkPath, std::string_view target, std::string_view arguments,
                    std::string_view description)
{
    // An entry is made of lines, and SplitArguments does not split at line breaks, so they are
    // refused here. Title and description need no such check because EscapeValue writes their line
    // breaks as \n.
    if (target.empty() || target.find_first_of("\r\n") != std::string_view::npos ||
        arguments.find_first_of("\r\n") != std::string_view::npos)
        return false;
    const std::string file = ShortcutFile(linkPath);
    std::string title = BaseName(file);
    title.resize(title.size() - 8); // ".desktop"
    // A link named just ".lnk" becomes ".desktop" and leaves no title; it is refused before a
    // folder is made.
    if (title.empty() || !MakeDirectories(DirName(file), 0700))
        return false;
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    text += "Name=" + EscapeValue(Cp1252ToUtf8(title)) + "\n";
    if (!description.empty())
        text += "Comment=" + EscapeValue(Cp1252ToUtf8(description)) + "\n";
    text += "Exec=" + DesktopExecLine(NativePath(target), SplitArguments(arguments)) + "\n";
    text += "Terminal=false\nX-GNOME-Autostart-enabled=true\n";
    return AtomicReplace(file, text, 0644);
}

bool ShortcutExists(std::string_view linkPath)
{
    return FileExists(ShortcutFile(linkPath));
}

bool RemoveShortcut(std::string_view linkPath)
{
    const std::string file = ShortcutFile(linkPath);
    return FileExists(file) && RemoveFile(file);
}

bool GetDiskSpace(const std::string& path, DiskSpace& space)
{
    struct statvfs st
    {
    };
    if (statvfs(path.c_str(), &st) != 0)
        return false;
    // f_bavail counts units of f_frsize: 1,000 blocks of 4,096 bytes give 4,096,000. The cast
    // comes first so that the product is formed in 64 bits.
    space.bytesFree = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    space.blocksFree = st.f_bavail;
    return true;
}

bool CreateGuid(Guid& guid)
{
    uint8_t b[16];
    size_t got = 0;
    while (got < sizeof b)
    {
        // getrandom may deliver fewer bytes than asked for, so the loop goes on behind those it
        // has. On failure the caller's guid is left untouched.
        ssize_t n = getrandom(b + got, sizeof b - got, 0);
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    // The masks keep the random low bits and set the fixed high ones: 0xAB becomes 0x4B here, and
    // 0xFF becomes 0xBF in the next line.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40); // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    // The bytes are joined with the highest first, whatever the machine's byte order, so the
    // version digit from b[6] is the top digit of data3.
    guid.data1 = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                 static_cast<uint32_t>(b[2]) << 8 | b[3];
    guid.data2 = static_cast<uint16_t>(b[4] << 8 | b[5]);
    guid.data3 = static_cast<uint16_t>(b[6] << 8 | b[7]);
    std::memcpy(guid.data4, b + 8, 8);
    return true;
}

} // namespace platform
