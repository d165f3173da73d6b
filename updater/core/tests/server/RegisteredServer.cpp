// A library with servers to register, as a maker's component would have:
// DllRegisterServer records the class (DALVANO_TEST_SERVER_CLASS, else a
// test class of its own) with this library's path in the class root;
// DllUnregisterServer takes it out. DALVANO_TEST_SERVER_FAIL makes both fail.
#include "platform/registry/Registry.h"

#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace
{
constexpr long kFailed = static_cast<long>(0x80004005u) - 0x100000000L;

std::string ClassKey()
{
    const char* id = std::getenv("DALVANO_TEST_SERVER_CLASS");
    return std::string("CLSID\\") + (id && *id ? id : "{5B0E7A13-9C24-4D1F-8E36-0A7C2B9D4E51}") +
           "\\InprocServer32";
}

bool Fails()
{
    const char* fail = std::getenv("DALVANO_TEST_SERVER_FAIL");
    return fail && *fail;
}

std::string OwnPath()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&OwnPath), &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}
} // namespace

extern "C" __attribute__((visibility("default"))) long DllRegisterServer()
{
    if (Fails())
        return kFailed;
    return platform::Registry::WriteText(platform::RegRoot::ClassesRoot, ClassKey(), "",
                                         OwnPath()) == platform::RegResult::Success
               ? 0
               : kFailed;
}

extern "C" __attribute__((visibility("default"))) long DllUnregisterServer()
{
    if (Fails())
        return kFailed;
    const std::string key = ClassKey();
    const platform::RegResult result = platform::Registry::DeleteKeyTree(
        platform::RegRoot::ClassesRoot, key.substr(0, key.rfind('\\')));
    return result == platform::RegResult::Success || result == platform::RegResult::NotFound
               ? 0
               : kFailed;
}
