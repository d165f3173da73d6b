#include "rasdial/AutoDialStarter.h"

#include "config/Registry.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/ProgramFiles.h"
#include "platform/sys/NamedMutex.h"
#include "platform/sys/Process.h"

#include <string>

namespace
{
// The first number of the start argument, the same for the whole library.
int g_nStartFlag = 0;

constexpr uint64_t kAppearSeconds = 20;
constexpr uint64_t kConnectSeconds = 90;
// Between two looks at the mutex; the main program needs far longer to start
// or to connect.
constexpr uint32_t kPollMs = 50;

uint64_t WholeSeconds()
{
    return platform::TickMs() / 1000;
}

std::string InstallFolder()
{
    CRegistry registry;
    return registry.ReadMachineString("PATH") ? registry.GetValue() : std::string();
}
} // namespace

int CAutoDialStarter::StartAndWait(const char*, const char*, DvRasAutoDialParams*, uint32_t* result)
{
    const std::string folder = InstallFolder();
    if (!folder.empty())
    {
        const std::string program = platform::InstalledFilePath(folder, kMainProgramName);
        const std::string argument = platform::FormatC("AfterDll%d;%d", g_nStartFlag, m_nSecond);
        platform::Process::Start({program, argument});
    }
    uint32_t outcome = 0;
    if (result)
        *result = 0;

    platform::NamedMutex mutex;
    bool appeared = false;
    const uint64_t appearStart = WholeSeconds();
    for (;;)
    {
        if (mutex.Open(kConnectionMutexName))
        {
            appeared = true;
            break;
        }
        if (WholeSeconds() - appearStart > kAppearSeconds)
            break;
        platform::SleepMs(kPollMs);
    }

    bool connected = false;
    if (appeared)
    {
        const uint64_t connectStart = WholeSeconds();
        for (;;)
        {
            const bool last = WholeSeconds() - connectStart > kConnectSeconds;
            const platform::WaitResult wait = mutex.Wait(1);
            if (wait == platform::WaitResult::Timeout)
            {
                // Held by the main program: its connection stands.
                connected = true;
                break;
            }
            if (wait == platform::WaitResult::Acquired || wait == platform::WaitResult::Abandoned)
                mutex.Release();
            if (wait == platform::WaitResult::Abandoned || last)
                break;
            // A free mutex is taken at once: without a pause this would spin.
            platform::SleepMs(kPollMs);
        }
        mutex.Close();
    }
    outcome = connected ? 0 : kAutoDialCancelled;
    if (result)
        *result = outcome;
    return 1;
}
