// The sums and the HTML bill over a cost log of 100,000 records, next to a
// plain sequential read of the same file.

#include "BenchRoot.h"
#include "config/Registry.h"
#include "connection/CostSegment.h"
#include "costs/CostLog.h"
#include "platform/base/DateTime.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/registry/Registry.h"
#include "settings/Settings.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
constexpr int kRecords = 100000;
const double kFirst = platform::MakeDate(2004, 1, 1, 8, 0, 0);
// a record every 20 minutes: the log spans almost four years
const double kLast = kFirst + (kRecords - 1) / 72.0;

// One emulated machine for the whole run, with the log stored in it; bills
// are "opened" by a stand-in that does nothing.
const std::string& InstallFolder()
{
    static const std::string folder = []
    {
        const std::string dir = bench::MakeInstallFolder();
        const std::string bin = platform::DirName(dir) + "/bin";
        platform::MakeDirectories(bin);
        platform::AtomicReplace(bin + "/xdg-open", "#!/bin/sh\nexit 0\n", 0755);
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (bin + ":" + (path ? path : "")).c_str(), 1);
        platform::SetProgramStringFile(std::string(DALVANO_DATA_DIR) + "/Dalvano.strings");

        const char* names[] = {"Sekundenfunk", "Minutenwerk", "Zehner Netz", "Nachtfalter",
                               "Tagwerk"};
        std::string log;
        for (int i = 0; i < kRecords; ++i)
        {
            CCostSegment s;
            s.providerId = "id-1000" + std::to_string(i % 5);
            s.providerName = names[i % 5];
            s.phoneNumber = "01930100" + std::to_string(i % 5);
            s.start = kFirst + i / 72.0;
            s.end = s.start + (60 + i % 3600) / platform::kSecondsPerDay;
            s.takt = i % 2 ? 60 : 1;
            s.price = 0.99f + 0.1f * static_cast<float>(i % 7);
            s.dialInFee = i % 4 ? 0.0f : 3.9f;
            s.continued = i % 3 == 0;
            s.units = (60 + i % 3600) / s.takt + 1;
            std::string record = CCostLog::ComposeRecord(s);
            CCostLog::Scramble(record);
            log += record;
        }
        platform::AtomicReplace(dir + "/" + CCostLog::kLogName, log);
        return dir;
    }();
    return folder;
}

int64_t LogBytes()
{
    return platform::FileSize(InstallFolder() + "/" + CCostLog::kLogName);
}

void BM_RawSequentialRead(benchmark::State& state)
{
    const std::string path = InstallFolder() + "/" + CCostLog::kLogName;
    for (auto _ : state)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[65536];
        unsigned sum = 0;
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t i = 0; i < n; ++i)
                sum += static_cast<unsigned char>(buffer[i]);
        ::close(fd);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * LogBytes());
}
BENCHMARK(BM_RawSequentialRead)->Unit(benchmark::kMillisecond);

// The cost log of the emulated machine, as the costs page holds one.
struct BenchLog
{
    BenchLog()
    {
        InstallFolder();
        log.SetSettings(&settings);
    }
    CSettings settings;
    CCostLog log;
};

void BM_SumCosts(benchmark::State& state)
{
    BenchLog bench;
    for (auto _ : state)
        if (bench.log.SumCosts(kFirst, kLast) <= 0)
            state.SkipWithError("the log did not sum");
    state.SetBytesProcessed(state.iterations() * LogBytes());
}
BENCHMARK(BM_SumCosts)->Unit(benchmark::kMillisecond);

void BM_ShowBill(benchmark::State& state)
{
    BenchLog bench;
    bench.log.SetSortByProvider(state.range(0) != 0);
    for (auto _ : state)
        if (!bench.log.ShowBill(kFirst, kLast))
            state.SkipWithError("no bill");
    state.SetBytesProcessed(state.iterations() * LogBytes());
}
BENCHMARK(BM_ShowBill)->Arg(0)->Arg(1)->ArgName("grouped")->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
