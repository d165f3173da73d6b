// The updater's module list over any bytes, with the selections that follow.
#include "FuzzRoot.h"
#include "updater/core/UpdaterApp.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Runs once per process, before the first input.
    UseFuzzRoot("module-list");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A new object for each input keeps one input's modules out of the next run.
    CUpdaterApp app;
    app.m_nLanguage = 7;
    app.m_nOsClass = 4;
    if (!app.ParseModuleList(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    CModuleList list;
    app.SelectModules(list);
    for (const CUpdateModule& module : app.m_modules)
    {
        // The results are dropped: the calls are here so that a crash inside them comes to light.
        module.GetComponentKey();
        module.GetInstalledPath();
        module.NeedsUpdate(app.m_nOsClass);
    }
    return 0;
}
