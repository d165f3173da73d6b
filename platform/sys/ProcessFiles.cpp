/*
 * Gathers the device and inode of the files a process holds into one sorted list without repeats.
 * Held cuts the maps text into lines for AddMapping and then lets AddDescriptors add the open
 * descriptors. Holds identifies the wanted path and finds it by binary search, which depends on
 * the order Held leaves.
 */
#include "platform/sys/ProcessFiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdlib>

namespace platform
{
namespace
{
void AddDescriptors(const std::string& proc, std::vector<FileIdentity>& out)
{
    const std::string fdDir = proc + "/fd";
    DIR* dir = ::opendir(fdDir.c_str());
    // Without the folder nothing is added, and Held still succeeds with the mapped files.
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir))
    {
        FileIdentity id;
        if (e->d_name[0] != '.' && IdentifyFile(fdDir + "/" + e->d_name, id))
            out.push_back(id);
    }
    ::closedir(dir);
}

// A line of maps: "start-end perms offset major:minor inode   path". The
// line's device is the one below an overlay, so the path is identified too.
void AddMapping(const std::string& line, std::vector<FileIdentity>& out)
{
    size_t pos = 0;
    // Each pass skips blanks and then one field. In "7f00-7f10 r-xp 0000 08:01 131 /lib/a" pos
    // ends at the blank before "08:01"; a line with too few fields ends at npos.
    for (int field = 0; field < 3 && pos != std::string::npos; ++field)
        pos = line.find(' ', line.find_first_not_of(' ', pos));
    if (pos == std::string::npos)
        return;
    const char* text = line.c_str() + pos;
    char* end = nullptr;
    // The device numbers are hexadecimal, the inode after them is decimal. strtoul skips the
    // leading blank itself.
    const unsigned long major = std::strtoul(text, &end, 16);
    if (*end != ':')
        return;
    const unsigned long minor = std::strtoul(end + 1, &end, 16);
    const unsigned long long inode = std::strtoull(end, &end, 10);
    // Inode 0 marks memory without a file behind it, such as the heap.
    if (inode != 0)
        out.push_back({static_cast<uint64_t>(makedev(major, minor)), inode});
    const size_t slash = line.find('/', pos);
    FileIdentity id;
    if (slash != std::string::npos && IdentifyFile(line.substr(slash), id))
        out.push_back(id);
}
} // namespace

bool ProcessFiles::Held(int pid, std::vector<FileIdentity>& out)
{
    out.clear();
    if (pid <= 0)
        return false;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::string maps;
    if (!ReadWholeFile(proc + "/maps", maps, 64u << 20))
        return false;
    size_t start = 0;
    while (start < maps.size())
    {
        size_t end = maps.find('\n', start);
        if (end == std::string::npos)
            end = maps.size();
        AddMapping(maps.substr(start, end - start), out);
        start = end + 1;
    }
    AddDescriptors(proc, out);
    // unique drops only neighbours that are equal, so the sort has to come first. Repeats are
    // normal: AddMapping can add the same file twice for one line.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}

bool ProcessFiles::Holds(int pid, const std::string& path)
{
    FileIdentity wanted;
    std::vector<FileIdentity> held;
    return IdentifyFile(path, wanted) && Held(pid, held) &&
           std::binary_search(held.begin(), held.end(), wanted);
}
} // namespace platform
