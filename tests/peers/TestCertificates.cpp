#include "tests/peers/TestCertificates.h"

#include "platform/base/ChildProcess.h"
#include "platform/testsupport/TempRoot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

namespace peers
{
namespace
{
// make-certs issues them for two days; a day later they are made anew
constexpr time_t kFreshSeconds = 24 * 3600;

bool Fresh(const std::string& dir)
{
    struct stat info;
    return ::stat((dir + "/expired.key").c_str(), &info) == 0 &&
           std::time(nullptr) - info.st_mtime < kFreshSeconds;
}
} // namespace

bool MakeCertificates(const std::string& peersDir, const std::string& dir)
{
    int pid = 0;
    if (!platform::ChildProcess::Start({peersDir + "/make-certs", dir}, {}, &pid))
        return false;
    int code = -1;
    return platform::ChildProcess::WaitFor(pid, 60000, &code) ==
               platform::ChildProcess::State::Ended &&
           code == 0;
}

std::string SharedCertificates(const std::string& peersDir, const std::string& cacheDir)
{
    const std::string dir = cacheDir + "/test-certs";
    // the test programs start side by side: one makes the set, the others wait for it
    const int lock = ::open((dir + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
    {
        if (lock >= 0)
            ::close(lock);
        return {};
    }
    if (!Fresh(dir))
    {
        platform::test::RemoveTree(dir);
        if (!MakeCertificates(peersDir, dir))
            platform::test::RemoveTree(dir);
    }
    const bool fresh = Fresh(dir);
    ::close(lock);
    return fresh ? dir : std::string();
}
} // namespace peers
