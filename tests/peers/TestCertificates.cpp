#include "tests/peers/TestCertificates.h"

#include "platform/base/ChildProcess.h"

namespace peers
{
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
} // namespace peers
