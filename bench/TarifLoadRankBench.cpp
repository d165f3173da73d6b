// Tariff lists of 1,000 to 100,000 providers: expat alone and our reader over
// the same list, the model's load beside the reader's (the model should cost
// little more than its file), and a ranking beside one evaluation pass of the
// same providers (sorting should cost less than evaluating them again). Each
// pair is timed in the same iterations, so its ratio comes from one run.

#include "BenchRoot.h"
#include "TarifListXml.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "settings/Settings.h"
#include "tariffs/TarifFileReader.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifMoment.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifRanking.h"
#include "tariffs/TarifScramble.h"
#include "tariffs/TarifSessionLink.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <chrono>
#include <memory>
#include <string>

namespace
{
// A stored file is bound to 64 MiB, so the largest lists carry fewer rules.
int RulesFor(int providers)
{
    return providers > 50000 ? 4 : 10;
}

// One emulated machine for the whole run; "tarif.dat" holds the list the
// running benchmark asks for.
struct Machine
{
    std::string folder;
    int providers = -1;
    std::string plain;
};

Machine& TheMachine()
{
    static Machine machine = []
    {
        Machine m;
        m.folder = bench::MakeInstallFolder();
        platform::AtomicReplace(m.folder + "/Feiertags.dat", "<f><feiertag d=\"20261225\"/></f>");
        return m;
    }();
    return machine;
}

const Machine& InstallList(int providers)
{
    Machine& m = TheMachine();
    if (m.providers != providers)
    {
        m.plain = bench::MakeTariffXml(providers, RulesFor(providers));
        std::string stored = m.plain;
        ScrambleTarif(stored);
        platform::AtomicReplace(m.folder + "/tarif.dat", stored);
        m.providers = providers;
    }
    return m;
}

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void NoStart(void*, const char*, const char**) {}
void NoEnd(void*, const char*) {}
void NoText(void*, const char*, int) {}

void BM_ExpatAlone(benchmark::State& state)
{
    const std::string& xml = InstallList(static_cast<int>(state.range(0))).plain;
    for (auto _ : state)
    {
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetElementHandler(parser, NoStart, NoEnd);
        XML_SetCharacterDataHandler(parser, NoText);
        benchmark::DoNotOptimize(XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1));
        XML_ParserFree(parser);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}

// as the program reads it
bool ReadList(const std::string& folder, size_t expected)
{
    CTarifFileReader reader;
    return reader.ParseStoredFile(folder + "/tarif.dat") &&
           reader.GetProviders().size() == expected;
}

void BM_LoadTarifDat(benchmark::State& state)
{
    const Machine& m = InstallList(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (!ReadList(m.folder, static_cast<size_t>(m.providers)))
            state.SkipWithError("the list did not load");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.plain.size()));
}

class NoSession : public CTarifSessionLink
{
  public:
    CTarifProvider* GetProvider() const override { return nullptr; }
    void SetProvider(CTarifProvider*) override {}
};

// The time is the model's load; file_ms is the reader's over the same file
// in the same iterations.
void BM_LoadModel(benchmark::State& state)
{
    const Machine& m = InstallList(static_cast<int>(state.range(0)));
    CSettings settings;
    NoSession session;
    double fileMs = 0, modelMs = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        if (!ReadList(m.folder, static_cast<size_t>(m.providers)))
            state.SkipWithError("the list did not load");
        fileMs += MsSince(start);

        auto model = std::make_unique<CTarifModel>();
        start = std::chrono::steady_clock::now();
        model->Load(&settings, &session);
        const double ms = MsSince(start);
        if (model->GetProviderList().size() != static_cast<size_t>(m.providers))
            state.SkipWithError("the model did not load");
        model.reset(); // freeing is no part of the load
        modelMs += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["file_ms"] = benchmark::Counter(fileMs, benchmark::Counter::kAvgIterations);
    state.counters["model_ms"] = benchmark::Counter(modelMs, benchmark::Counter::kAvgIterations);
    state.counters["model/file"] = fileMs > 0 ? modelMs / fileMs : 0;
}

// The time is the ranking's; eval_ms is one evaluation pass over the same
// providers in the same iterations.
void BM_RankProviders(benchmark::State& state)
{
    const Machine& m = InstallList(static_cast<int>(state.range(0)));
    CSettings settings;
    NoSession session;
    CTarifModel model;
    model.Load(&settings, &session);
    double evalMs = 0, rankMs = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        const CTarifMoment moment(false, platform::Now());
        for (const auto& [id, provider] : model.GetDatabase().GetProviders())
            provider->EvaluateNow(moment);
        evalMs += MsSince(start);

        start = std::chrono::steady_clock::now();
        int flags = 0;
        CTarifRanking* ranking = model.RankProviders(flags, nullptr);
        if (ranking->GetCount() != static_cast<size_t>(m.providers))
            state.SkipWithError("not every provider was ranked");
        const double ms = MsSince(start);
        rankMs += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["eval_ms"] = benchmark::Counter(evalMs, benchmark::Counter::kAvgIterations);
    state.counters["rank_ms"] = benchmark::Counter(rankMs, benchmark::Counter::kAvgIterations);
    state.counters["rank/eval"] = evalMs > 0 ? rankMs / evalMs : 0;
}

BENCHMARK(BM_ExpatAlone)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTarifDat)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadModel)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RankProviders)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
