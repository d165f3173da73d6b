/*
 * Runs the install script through bash, waits for it, and names the installation folder only if
 * the script started, ended in time and exited with 0.
 */
#include "platform/testsupport/Installation.h"

#include "platform/base/ChildProcess.h"
#include "platform/base/Files.h"

namespace platform::test
{
std::string InstallProduct()
{
    int pid = 0;
    int code = -1;
    if (!ChildProcess::Start({"bash", DALVANO_TESTSUPPORT_SOURCE_DIR "/scripts/install",
                              DALVANO_TESTSUPPORT_BINARY_DIR},
                             {}, &pid) ||
        ChildProcess::WaitFor(pid, 120000, &code) != ChildProcess::State::Ended || code != 0)
        return {};
    return JoinPath(RootDir(), "Programme/Dalvano");
}
} // namespace platform::test
