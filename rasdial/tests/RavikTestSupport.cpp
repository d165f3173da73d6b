/*
 * Gives the dial tests short line timings, a system version of their choice, ready-made entries
 * and a window that records dial-status messages. The version is shared state, so the fixture puts
 * the default back before and after each test.
 */
#include "RavikTestSupport.h"

#include "platform/base/Files.h"
#include "platform/base/WindowsVersion.h"
#include "platform/ras/RasControl.h"
#include "platform/ras/RasJournal.h"
#include "platform/ras/RasScenario.h"
#include "rasdial/UT_RAS.h"

#include <cstdio>

namespace ravik_test
{
void RavikFixture::SetUp()
{
    ASSERT_EQ(0u, platform::RasControl::SetTiming(5, 20));
    platform::SetWindowsVersion(nullptr);
}

void RavikFixture::TearDown()
{
    platform::SetWindowsVersion(nullptr);
}

uint32_t MakeEntry(const std::string& name, const std::string& area, const std::string& local,
                   const std::string& customDialDll)
{
    DvRasEntry e{};
    // The structure carries its own size, which has to be set before the entry is handed over.
    e.size = DVRAS_SIZE_ENTRY;
    e.options = 0x318;
    e.countryId = 49;
    std::snprintf(e.areaCode, sizeof e.areaCode, "%s", area.c_str());
    std::snprintf(e.localNumber, sizeof e.localNumber, "%s", local.c_str());
    std::snprintf(e.deviceType, sizeof e.deviceType, "modem");
    std::snprintf(e.deviceName, sizeof e.deviceName, "Standardmodem");
    std::snprintf(e.customDialDll, sizeof e.customDialDll, "%s", customDialDll.c_str());
    return dvras_SetEntryProperties(name.c_str(), &e, sizeof e);
}

void SetMajorVersion(int major)
{
    platform::WindowsVersion v;
    v.major = major;
    // Version 4 becomes 4.10 on the Windows platform, as in Windows 98; 5 becomes 5.1 on NT, as in
    // Windows XP.
    v.minor = major == 4 ? 10 : 1;
    v.platformId = major == 4 ? platform::WindowsVersion::kPlatformWindows
                              : platform::WindowsVersion::kPlatformNt;
    platform::SetWindowsVersion(&v);
}

int64_t StatusWindow::OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam)
{
    if (msg != static_cast<uint32_t>(MYWM_DIAL_STATUS))
        return 0;
    // Recorded before the action runs, so the action already finds its message in the list. The
    // list keeps the full wParam, the action gets its low 16 bits.
    received.emplace_back(wParam, reinterpret_cast<const char*>(lParam));
    if (action)
        action(static_cast<uint32_t>(wParam & 0xFFFF));
    return 0;
}

std::string LibraryFolder()
{
    return platform::DirName(RAVIK_LIBRARY);
}
} // namespace ravik_test
