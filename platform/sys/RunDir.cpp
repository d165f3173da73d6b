/*
 * Makes the folder where processes of one user meet, checks that it is theirs alone, and derives
 * file names from object names. The same object name gives the same file name in each process.
 */
#include "platform/sys/RunDir.h"

#include "platform/base/Crypto.h"
#include "platform/base/Files.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
bool IsPrivateDir(const std::string& path)
{
    // lstat does not follow a symbolic link, so a link in place of the folder fails the S_ISDIR
    // test.
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // An existing folder with rights for group or others, 0755 say, is narrowed to 0700, or
    // refused when that fails.
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}
} // namespace

std::string PrivateRunDir(const std::string& sub)
{
    const std::string run = JoinPath(RootDir(), "run");
    const std::string dir = JoinPath(run, sub);
    if (!MakeDirectories(dir, 0700))
        return {};
    // Both levels are checked, because whoever can write in the upper one can replace the lower.
    if (!IsPrivateDir(run) || !IsPrivateDir(dir))
        return {};
    return dir;
}

std::string RunFileName(const std::string& objectName)
{
    // Refusing a leading dot also rules out "." and "..".
    bool plain = !objectName.empty() && objectName.size() <= 40 && objectName[0] != '.';
    for (unsigned char c : objectName)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '.'))
            plain = false;
    if (plain)
        return objectName;
    // '#' never appears in a plain name, so the two forms cannot collide
    return "#" + HexLower(Sha256Of(objectName)).substr(0, 40);
}
} // namespace platform
