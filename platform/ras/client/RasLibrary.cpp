/*
 * Finds, opens and searches the dial-up service library at run time. The library kind selects a
 * pair of environment variables, one for the path and one for hidden functions, so a caller can be
 * shown a missing library or function without changing any library. No state is kept between
 * calls.
 */
#include "platform/ras/client/RasLibrary.h"

#include "platform/base/Files.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace platform
{
namespace
{
const char* PathVariable(RasLibraryKind kind)
{
    switch (kind)
    {
    case RasLibraryKind::Fallback:
        return "DALVANO_RAS_FALLBACK_LIBRARY";
    case RasLibraryKind::Dialog:
        return "DALVANO_RAS_DIALOG_LIBRARY";
    default:
        return "DALVANO_RAS_LIBRARY";
    }
}

const char* HideVariable(RasLibraryKind kind)
{
    switch (kind)
    {
    case RasLibraryKind::Fallback:
        return "DALVANO_RAS_FALLBACK_HIDE";
    case RasLibraryKind::Dialog:
        return "DALVANO_RAS_DIALOG_HIDE";
    default:
        return "DALVANO_RAS_HIDE";
    }
}

bool IsHidden(RasLibraryKind kind, const char* name)
{
    const char* list = std::getenv(HideVariable(kind));
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    const char* p = list;
    while (*p)
    {
        // Whole words are compared, so hiding "dvras_Dial" leaves "dvras_DialX" visible. The word
        // and then its separators are skipped, so "a, b" gives "a" and "b".
        const size_t word = std::strcspn(p, ", ");
        if (word == length && std::strncmp(p, name, length) == 0)
            return true;
        p += word;
        p += std::strspn(p, ", ");
    }
    return false;
}

std::string ProgramFolder()
{
    char buf[4096];
    // readlink writes no terminator, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    return DirName(std::string(buf, static_cast<size_t>(n)));
}
} // namespace

std::string RasLibraryPath(RasLibraryKind kind)
{
    const char* configured = std::getenv(PathVariable(kind));
    // An empty variable counts as unset.
    if (configured && *configured)
        return configured;
    const std::string beside = JoinPath(ProgramFolder(), "libdalvano_ras.so");
    if (FileExists(beside))
        return beside;
    return DALVANO_RAS_BUILD_LIBRARY;
}

void* RasOpenLibrary(RasLibraryKind kind)
{
    return ::dlopen(RasLibraryPath(kind).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* RasFindFunction(RasLibraryKind kind, void* module, const char* name)
{
    // Checked before dlsym, so a hidden name looks the same to the caller as one the library
    // lacks.
    if (!module || !name || IsHidden(kind, name))
        return nullptr;
    return ::dlsym(module, name);
}

void RasCloseLibrary(void* module)
{
    if (module)
        ::dlclose(module);
}
} // namespace platform
