// The sums and the HTML bills over cost logs of 10,000 to 1,000,000
// records, each beside its floor, timed in turns (BenchPair.h): for the sums
// a plain read of the same log into a buffer, for a bill that read plus a
// write of as many bytes as the bill has, in place as the bill is written.
// A floor does only what the program must, so that no build's optimiser
// makes it cheaper or dearer than another's and a ratio means the same in
// every build. The bills also report the peak of heap bytes in use while
// they are made.

#include "BenchPair.h"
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
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

namespace
{
// Heap bytes in use and their peak, counted by the operators below.
std::atomic<size_t> g_heapInUse{0};
std::atomic<size_t> g_heapPeak{0};

void CountAllocation(void* p)
{
    const size_t now = g_heapInUse += ::malloc_usable_size(p);
    for (size_t peak = g_heapPeak; now > peak && !g_heapPeak.compare_exchange_weak(peak, now);)
    {
    }
}

void* Allocate(size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    CountAllocation(p);
    return p;
}

void Release(void* p)
{
    if (!p)
        return;
    g_heapInUse -= ::malloc_usable_size(p);
    std::free(p);
}
} // namespace

void* operator new(size_t n)
{
    return Allocate(n);
}
void* operator new[](size_t n)
{
    return Allocate(n);
}
void operator delete(void* p) noexcept
{
    Release(p);
}
void operator delete[](void* p) noexcept
{
    Release(p);
}
void operator delete(void* p, size_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, size_t) noexcept
{
    Release(p);
}

namespace
{
const double kFirst = platform::MakeDate(2004, 1, 1, 8, 0, 0);

// A record every 20 minutes: 100,000 records span almost four years.
double LastStart(int records)
{
    return kFirst + (records - 1) / 72.0;
}

// One emulated machine for the whole run; bills are "opened" by a stand-in
// that does nothing.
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
        return dir;
    }();
    return folder;
}

std::string LogPath()
{
    return InstallFolder() + "/" + CCostLog::kLogName;
}

// Puts a log of that many records in place, five providers taking turns.
void UseLog(int records)
{
    static int current = 0;
    if (current == records)
        return;
    const char* names[] = {"Sekundenfunk", "Minutenwerk", "Zehner Netz", "Nachtfalter", "Tagwerk"};
    std::string log;
    for (int i = 0; i < records; ++i)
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
    platform::AtomicReplace(LogPath(), log);
    current = records;
}

// The blocks the log is read in and the bill is written in, as the program
// does (costs/CostLogReader.cpp, costs/CostLogBill.cpp).
constexpr size_t kBlockBytes = 256 * 1024;

// Reads the file into a buffer, block by block. No byte is looked at: a
// loop over the bytes would be the optimiser's to vectorise or not.
void ReadPlain(const std::string& path)
{
    static char buffer[kBlockBytes];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (::read(fd, buffer, sizeof buffer) > 0)
    {
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    }
    ::close(fd);
}

// Writes that many bytes, block by block, over the file and cuts it to
// that length, as a bill goes over the last one: no O_TRUNC, which would
// drop the file's pages and have the file system write it out at close.
bool WritePlain(const std::string& path, int64_t bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    static const std::string block(kBlockBytes, 'x');
    int64_t left = bytes;
    while (left > 0)
    {
        const ssize_t n =
            ::write(fd, block.data(), std::min(static_cast<size_t>(left), block.size()));
        if (n <= 0)
            break;
        left -= n;
    }
    const bool written = fd >= 0 && left == 0 && ::ftruncate(fd, bytes) == 0;
    ::close(fd);
    return written;
}

// The cost log of the emulated machine, as the costs page holds one.
struct BenchLog
{
    explicit BenchLog(int records)
    {
        UseLog(records);
        log.SetSettings(&settings);
    }
    CSettings settings;
    CCostLog log;
};

// The floor of a bill: the log read once, the bill's bytes written once.
bool BillFloor(int64_t billBytes)
{
    ReadPlain(LogPath());
    return WritePlain(InstallFolder() + "/floor.html", billBytes);
}

// The time is the sums' over the whole log, every record counted, as the
// costs page asks for each of its periods; base: a plain read of the log.
void BM_SumsBesideRead(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    BenchLog bench(records);
    bench::Pair pair;
    for (auto _ : state)
    {
        double sum = 0;
        pair.Repeat([&] { sum = bench.log.SumCosts(kFirst, LastStart(records)); },
                    [&] { ReadPlain(LogPath()); });
        if (sum <= 0)
            state.SkipWithError("the log did not sum");
    }
    pair.Report(state);
}
BENCHMARK(BM_SumsBesideRead)
    ->ArgName("records")
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumsBesideRead)
    ->ArgName("records")
    ->Arg(1000000)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

// The time is the bill's, grouped by provider or not; base: its floor.
// heap_peak_MB: the most heap the bill took beyond what was in use before.
void BM_BillBesideFloor(benchmark::State& state)
{
    const bool grouped = state.range(0) != 0;
    const int records = static_cast<int>(state.range(1));
    BenchLog bench(records);
    bench.log.SetSortByProvider(grouped);
    if (!bench.log.ShowBill(kFirst, LastStart(records)))
        state.SkipWithError("no bill");
    const int64_t billBytes = platform::FileSize(bench.log.GetBillPath());
    // the floor's file is there already, as the bill is
    if (!BillFloor(billBytes))
        state.SkipWithError("the floor was not written");
    bench::Pair pair;
    size_t heapPeak = 0;
    for (auto _ : state)
    {
        bool shown = false, floored = false;
        pair.Repeat(
            [&]
            {
                const size_t before = g_heapInUse;
                g_heapPeak = before;
                shown = bench.log.ShowBill(kFirst, LastStart(records));
                heapPeak = std::max(heapPeak, g_heapPeak - before);
            },
            [&] { floored = BillFloor(billBytes); });
        if (!shown)
            state.SkipWithError("no bill");
        if (!floored)
            state.SkipWithError("the floor was not written");
    }
    pair.Report(state);
    state.counters["heap_peak_MB"] = static_cast<double>(heapPeak) / 1e6;
    state.counters["bill_MB"] = static_cast<double>(billBytes) / 1e6;
}
BENCHMARK(BM_BillBesideFloor)
    ->ArgNames({"grouped", "records"})
    ->Args({0, 10000})
    ->Args({0, 100000})
    ->Args({1, 10000})
    ->Args({1, 100000})
    ->Iterations(21)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BillBesideFloor)
    ->ArgNames({"grouped", "records"})
    ->Args({0, 1000000})
    ->Args({1, 1000000})
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

// What every bill costs besides its rows: the log read through, the style
// sheets, the head and foot, and starting the browser.
void BM_ShowBillWithoutRows(benchmark::State& state)
{
    BenchLog bench(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (!bench.log.ShowBill(kFirst - 2, kFirst - 1))
            state.SkipWithError("no bill");
}
BENCHMARK(BM_ShowBillWithoutRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
