/*
 * Recognises commands that start the registration program, points them at our own and builds the
 * command that undoes them. A command is a list of arguments with the program first. Both public
 * functions on commands begin with the same name test, and that test also accepts our program's
 * name.
 */
#include "platform/sys/ServerRegistration.h"

#include "platform/base/Files.h"
#include "platform/base/Text.h"

#include <unistd.h>

namespace platform
{
namespace
{
constexpr const char* kProgram = "dalvano-regsvr";

bool IsRegistrationProgram(const std::string& program)
{
    // Only the file name counts, in lower case, so kProgram has to stay in lower case to match.
    const std::string name = ToLowerAscii(BaseName(NativePath(program)));
    return name == "regsvr32" || name == "regsvr32.exe" || name == kProgram;
}

bool IsUnregisterFlag(const std::string& word)
{
    return word.size() == 2 && (word[0] == '/' || word[0] == '-') &&
           (word[1] == 'u' || word[1] == 'U');
}
} // namespace

std::string ServerRegistrationProgram()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0)
    {
        const std::string beside =
            JoinPath(DirName(std::string(buf, static_cast<size_t>(n))), kProgram);
        // A file that is there but cannot be executed is passed over for the build's own program.
        if (FileExists(beside) && ::access(beside.c_str(), X_OK) == 0)
            return beside;
    }
    return DALVANO_REGSVR_BUILD_PROGRAM;
}

bool MapServerRegistration(std::vector<std::string>& command)
{
    if (command.empty() || !IsRegistrationProgram(command[0]))
        return false;
    command[0] = ServerRegistrationProgram();
    return true;
}

std::vector<std::string> ReverseServerRegistration(const std::vector<std::string>& command)
{
    if (command.size() < 2 || !IsRegistrationProgram(command[0]))
        return {};
    std::vector<std::string> reversed{command[0]};
    bool unregister = false;
    // Drops the flag wherever it stands: "regsvr32 /s /U a.dll" becomes "regsvr32 /s a.dll".
    for (size_t i = 1; i < command.size(); ++i)
        if (IsUnregisterFlag(command[i]))
            unregister = true;
        else
            reversed.push_back(command[i]);
    // With no flag found, "regsvr32 /s a.dll" becomes "regsvr32 /u /s a.dll".
    if (!unregister)
        reversed.insert(reversed.begin() + 1, "/u");
    return reversed;
}
} // namespace platform
