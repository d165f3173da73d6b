// Stands in for the main program in the tests of the entry points: started
// by the library with its start argument, it takes the connection mutex the
// way the main program does.
//   (start argument)  create the mutex, dial the product's entry, own the
//                     mutex while connected, until "standin.stop" appears
//   own-and-die       create the mutex owned and end without releasing it
//                     once "standin.die" appears
// Each step is written to $DALVANO_ROOT/standin.log.
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/sys/NamedMutex.h"
#include "rasdial/AutoDialStarter.h"
#include "rasdial/RasEntry.h"
#include "rasdial/UT_RAS.h"

#include <string>
#include <unistd.h>

namespace
{
constexpr uint32_t kWaitLimitMs = 60000;

void Log(const std::string& line)
{
    platform::AppendAndFlush(platform::JoinPath(platform::RootDir(), "standin.log"), line + "\n");
}

bool WaitForFile(const char* name)
{
    const std::string path = platform::JoinPath(platform::RootDir(), name);
    for (uint32_t waited = 0; waited < kWaitLimitMs; waited += 10)
    {
        if (platform::FileExists(path))
            return true;
        platform::SleepMs(10);
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string argument = argc > 1 ? argv[1] : "";
    Log("start " + argument);
    platform::NamedMutex mutex;
    if (argument == "own-and-die")
    {
        if (!mutex.Create(kConnectionMutexName, true))
            return 1;
        Log("owned");
        WaitForFile("standin.die");
        ::_exit(0);
    }
    if (!mutex.Create(kConnectionMutexName, false))
        return 1;
    CUT_RAS ras;
    char prefix[] = "";
    const int rc = ras.Dial(nullptr, kProductEntryName, prefix, nullptr, nullptr, nullptr, 0);
    Log("dial " + std::to_string(rc));
    if (rc != 0)
        return 2;
    // without a limit on a mutex this process holds open: it returns owned
    (void)mutex.Wait(platform::kWaitForever);
    Log("connected");
    WaitForFile("standin.stop");
    mutex.Release();
    ras.HangUp();
    Log("done");
    return 0;
}
