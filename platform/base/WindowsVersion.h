#pragma once
#include "platform/base/BaseExport.h"

#include <string>

namespace platform
{
// The version of the system as the programs ask for it. There is no such
// system here: the answer is fixed, by default the one of the system the
// programs were made for (5.1, build 2600, NT family), and can be set by a
// test or, for other processes, by DALVANO_WINVER="major.minor.build.platform;service pack".
struct WindowsVersion
{
    static constexpr int kPlatformWin32s = 0;
    static constexpr int kPlatformWindows = 1; // the 95 family
    static constexpr int kPlatformNt = 2;

    int major = 5;
    int minor = 1;
    int build = 2600;
    int platformId = kPlatformNt;
    std::string servicePack = "Service Pack 2";

    bool IsNt() const { return platformId == kPlatformNt; }
};

PLATFORM_BASE_API WindowsVersion GetWindowsVersion();
// Replaces the answer in this process; nullptr goes back to the default.
PLATFORM_BASE_API void SetWindowsVersion(const WindowsVersion* version);
// "major.minor[.build[.platform]][;service pack]"; false on anything else.
PLATFORM_BASE_API bool ParseWindowsVersion(const std::string& text, WindowsVersion& out);
} // namespace platform
