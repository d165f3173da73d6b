// "Übernehmen" of a settings page that stores 50 values, on an idle store on
// the disk: each value is one write in its turn, synced before it returns.
// Goal: under a second for the 50.

#include "BenchRoot.h"
#include "platform/base/Numbers.h"
#include "settings/Settings.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kValues = 50;

void BM_ApplyFiftyValues(benchmark::State& state)
{
    bench::MakeInstallFolder();
    CSettings settings;
    int round = 0;
    for (auto _ : state)
    {
        ++round;
        int failed = 0;
        // every value changes, as a page whose fields were all edited
        for (int i = 0; i < kValues; ++i)
            failed += settings.WriteUserString(platform::FormatC("Wert%02d", i),
                                               platform::FormatC("%d-%d", round, i)) != 0;
        if (failed)
            state.SkipWithError("a value was not stored");
    }
    state.counters["values"] = kValues;
}
BENCHMARK(BM_ApplyFiftyValues)->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

BENCHMARK_MAIN();
