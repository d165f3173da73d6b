/*
 * Provides the tests with certificates and with scoped changes to the trust and proxy variables.
 * The first request in a process works out the current time slot and takes that slot's folder if
 * it is there; otherwise it builds the set under a file lock, so that test processes running side
 * by side share one. The result, good or bad, then holds for the whole process.
 */
#include "tests/peers/http/TestCertificates.h"

#include "platform/base/ChildProcess.h"
#include "platform/base/Files.h"

#include "platform/base/Numbers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace peers
{
namespace
{
constexpr const char* kTrustVariable = "DALVANO_TEST_CA_FILE";
constexpr const char* kProxyVariables[] = {"http_proxy", "https_proxy", "all_proxy", "no_proxy",
                                           "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"};

// The certificates are made once per half day in the build folder and shared
// by every test process of a run (making them takes seconds); each set is
// valid for two days, so a process never sees one run out.
constexpr long kSlotSeconds = 12 * 3600;

bool RunMakeCerts(const std::string& folder)
{
    int pid = 0;
    int code = -1;
    return platform::ChildProcess::Start({"bash", DALVANO_MAKE_CERTS, folder}, {}, &pid) &&
           platform::ChildProcess::WaitFor(pid, 120000, &code) ==
               platform::ChildProcess::State::Ended &&
           code == 0;
}

// Slots that ran out, and sets a process left half made.
void RemoveOldSets(const std::string& base, long slot)
{
    std::vector<platform::FolderEntry> entries;
    platform::ListFolder(base, entries);
    for (const platform::FolderEntry& entry : entries)
    {
        bool number = false;
        const long long value = platform::ParseInt64(entry.name, &number);
        // The slot before stays too, as a running process may still use it: at slot 39351 the
        // folder 39350 is kept and 39349 goes. Converting back to text rejects names such as
        // "039351".
        const bool current = number && std::to_string(value) == entry.name && value >= slot - 1;
        if (entry.isFolder && !current)
        {
            std::error_code ec;
            std::filesystem::remove_all(base + "/" + entry.name, ec);
        }
    }
}

bool MakeCertificates(TestCertificates& certs)
{
    const std::string base = DALVANO_CERTS_DIR;
    if (!platform::MakeDirectories(base))
        return false;
    const long slot = static_cast<long>(std::time(nullptr) / kSlotSeconds);
    certs.folder = base + "/" + std::to_string(slot);
    certs.ca = certs.folder + "/ca.pem";
    if (platform::IsDirectory(certs.folder))
        return true;
    // Close-on-exec matters: a child that inherited the descriptor would keep the lock held after
    // the close below.
    const int lock = ::open((base + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
    {
        if (lock >= 0)
            ::close(lock);
        return false;
    }
    // Another process may have finished the set while this one waited for the lock.
    bool ok = platform::IsDirectory(certs.folder);
    if (!ok)
    {
        RemoveOldSets(base, slot);
        // Built under a name of its own and renamed only when complete, so the check made without
        // the lock never finds half a set.
        const std::string making = base + "/making-" + std::to_string(::getpid());
        ok = RunMakeCerts(making) && ::rename(making.c_str(), certs.folder.c_str()) == 0;
    }
    ::close(lock);
    return ok;
}
} // namespace

const TestCertificates* GetTestCertificates()
{
    static std::once_flag once;
    static TestCertificates certs;
    static bool ok = false;
    // A failure is remembered as well: later calls return nullptr without a new try.
    std::call_once(once, [] { ok = MakeCertificates(certs); });
    return ok ? &certs : nullptr;
}

TrustTestAuthority::TrustTestAuthority(const TestCertificates& certs)
    : m_trust(kTrustVariable, certs.ca)
{
}

NoProxyEnvironment::NoProxyEnvironment()
{
    for (const char* name : kProxyVariables)
        m_cleared.push_back(std::make_unique<platform::test::ScopedEnv>(name, nullptr));
}
} // namespace peers
