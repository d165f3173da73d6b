#include "platform/ras/RasEntryLibrary.h"

#include "platform/base/Files.h"

#include <dlfcn.h>

namespace platform
{
void* RasEntryLibrary::Function(const std::string& storedPath, const char* name)
{
    const std::string path = NativePath(storedPath);
    // A relative path would be looked up in the library search path or the
    // current folder of whichever program dials, not where the entry points.
    if (path.empty() || path[0] != '/')
        return nullptr;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return nullptr;
    return ::dlsym(module, name);
}
} // namespace platform
