// A download of 256 MiB from the loopback nginx over https, through the main
// program's download, through the updater's, and through the curl command
// line for the same file, to set the two beside what a plain client does.

#include "BenchRoot.h"
#include "connection/OnlineController.h"
#include "online/TarifUpdateTask.h"
#include "platform/base/Files.h"
#include "platform/loop/HeadlessLoop.h"
#include "settings/Settings.h"
#include "tests/peers/http/NginxPeer.h"
#include "tests/peers/http/TestCertificates.h"
#include "updater/core/UrlFile.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>

// Handed to posix_spawnp, so that curl runs with this process's environment as it stands at that
// moment.
extern char** environ;

namespace
{
// 268,435,456 bytes: the size of the served file, the size handed to both of our downloads and the
// size Finish asks for. A multiple of 8, so the loop that fills the file leaves no tail of zeros.
constexpr uint64_t kFileBytes = 256u << 20;

// The least a download task can be built on: it claims to be connected, hands out its own settings
// and has null for the model, the store and the provider.
class Connected : public COnlineController
{
  public:
    bool IsConnected() override { return true; }
    CSettings* GetSettings() override { return &settings; }
    CTarifModel* GetTarifModel() override { return nullptr; }
    CAssignmentStore* GetAssignmentStore() override { return nullptr; }
    CTarifProvider* GetProvider() override { return nullptr; }
    CSettings settings;
};

// One machine, one nginx and one file for the whole run.
struct Server
{
    // Every failure returns early and leaves `url` empty, which is how Ready learns of it.
    Server()
    {
        folder = bench::MakeInstallFolder();
        certs = peers::GetTestCertificates();
        if (!certs || !peers::NginxPeer::Installed())
            return;
        trust.emplace(*certs);
        const std::string root = platform::DirName(folder);
        const std::string documents = root + "/documents";
        platform::MakeDirectories(documents);
        std::string bytes(kFileBytes, '\0');
        // The fixed seed gives the same bytes in every run, and random ones leave compression
        // nothing to gain.
        std::mt19937_64 random(21);
        for (size_t i = 0; i + 8 <= bytes.size(); i += 8)
        {
            const uint64_t value = random();
            std::memcpy(bytes.data() + i, &value, 8);
        }
        // The file is in place before nginx starts, and nginx is not started when the write
        // failed.
        if (!platform::AtomicReplace(documents + "/big.bin", bytes) ||
            !nginx.Start(root + "/nginx", documents, *certs))
            return;
        // Set only once nginx runs: a `url` that is not empty stands for the whole setup.
        url = nginx.HttpsUrl("/big.bin");
        target = folder + "/big.bin";
        ::sync(); // the file on the disk before any download is timed
    }

    // MakeInstallFolder registers the removal of the root while the constructor still runs, so at
    // exit this object is destroyed first and the folders go after it. Members are destroyed from
    // the last to the first, `nginx` before `trust` and `noProxy`.
    std::string folder;
    const peers::TestCertificates* certs = nullptr;
    peers::NoProxyEnvironment noProxy;
    std::optional<peers::TrustTestAuthority> trust;
    peers::NginxPeer nginx;
    std::string url;
    std::string target;
};

// Built at the first call, which Ready makes ahead of each timed loop, so writing the file and
// starting nginx are in no benchmark's time.
Server& TheServer()
{
    static Server server;
    return server;
}

bool Ready(benchmark::State& state)
{
    if (TheServer().url.empty())
    {
        state.SkipWithError("no nginx or no test certificates");
        return false;
    }
    return true;
}

// Checks the download and removes it, outside the time taken.
void Finish(benchmark::State& state, bool ok)
{
    state.PauseTiming();
    // A download that reports success but left a file of another length counts as failed. Only the
    // length is compared, not the bytes.
    if (!ok || platform::FileSize(TheServer().target) != static_cast<int64_t>(kFileBytes))
        state.SkipWithError("the download failed");
    // Each download thus starts without a target file, and the sync settles the disk while the
    // timer is stopped.
    platform::RemoveFile(TheServer().target);
    ::sync();
    state.ResumeTiming();
}

void BM_MainProgramDownload(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Connected controller;
    for (auto _ : state)
    {
        CTarifUpdateTask task(&controller);
        // The download runs as the argument is evaluated, before Finish stops the timer.
        Finish(state, task.DownloadFile(TheServer().url, TheServer().target, kFileBytes));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

// The same with the user-interface loop installed, as in the program: the
// download keeps that loop going while it waits.
void BM_MainProgramDownloadWithItsLoop(benchmark::State& state)
{
    if (!Ready(state))
        return;
    platform::HeadlessLoop loop;
    platform::SetLoop(&loop);
    Connected controller;
    for (auto _ : state)
    {
        CTarifUpdateTask task(&controller);
        Finish(state, task.DownloadFile(TheServer().url, TheServer().target, kFileBytes));
    }
    // `loop` is a local: the pointer to it is taken back before it dies, as the benchmarks after
    // this one run in the same process.
    platform::SetLoop(nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

void BM_UpdaterDownload(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
        Finish(state, fnGetURLFile(TheServer().url, TheServer().target, kFileBytes) == kUrlFileOk);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

// curl -sS --fail --cacert CA -o TARGET URL
void BM_CurlCommandLine(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const Server& server = TheServer();
    std::string ca = server.certs->ca;
    std::vector<std::string> args{"curl", "-sS", "--fail",      "--cacert",
                                  ca,     "-o",  server.target, server.url};
    // Points into the strings of `args`, which must stay unchanged until the last spawn.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state)
    {
        pid_t pid = 0;
        int status = -1;
        // Succeeds only if curl was started, was waited for and exited by itself with 0; `--fail`
        // turns an HTTP error into another exit code. Starting the process is part of the time.
        const bool ok = ::posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) == 0 &&
                        ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                        WEXITSTATUS(status) == 0;
        Finish(state, ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}
} // namespace

BENCHMARK(BM_MainProgramDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MainProgramDownloadWithItsLoop)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_UpdaterDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// Wall time matters most here: curl works in a child, whose CPU time is not this process's.
BENCHMARK(BM_CurlCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
