// Tariff lists of 1,000 to 100,000 providers: our reader beside expat alone
// over the same list, the model's load beside the reader's (the model should
// cost little more than its file), and a ranking beside one evaluation pass
// of the same providers (sorting should cost less than evaluating them
// again). Each pair is timed in turns within one run (BenchPair.h).

#include "BenchPair.h"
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

void NoStart(void*, const char*, const char**) {}
void NoEnd(void*, const char*) {}
void NoText(void*, const char*, int) {}

// expat alone over the plain list, with handlers that do nothing
void ParseWithExpat(const std::string& xml)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(parser, NoStart, NoEnd);
    XML_SetCharacterDataHandler(parser, NoText);
    benchmark::DoNotOptimize(XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1));
    XML_ParserFree(parser);
}

// as the program reads it, the providers freed with the reader
bool ReadList(const std::string& folder, size_t expected)
{
    CTarifFileReader reader;
    return reader.ParseStoredFile(folder + "/tarif.dat") &&
           reader.GetProviders().size() == expected;
}

// The time is the reader's over "tarif.dat"; base: expat alone over the
// same list.
void BM_LoadBesideExpat(benchmark::State& state)
{
    const Machine& m = InstallList(static_cast<int>(state.range(0)));
    bench::Pair pair;
    for (auto _ : state)
    {
        bool read = true;
        pair.Repeat([&] { read = ReadList(m.folder, static_cast<size_t>(m.providers)); },
                    [&] { ParseWithExpat(m.plain); });
        if (!read)
            state.SkipWithError("the list did not load");
    }
    pair.Report(state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.plain.size()));
}

class NoSession : public CTarifSessionLink
{
  public:
    CTarifProvider* GetProvider() const override { return nullptr; }
    void SetProvider(CTarifProvider*) override {}
};

// The time is the model's load; base: the reader's over the same file.
void BM_LoadModel(benchmark::State& state)
{
    const Machine& m = InstallList(static_cast<int>(state.range(0)));
    CSettings settings;
    NoSession session;
    bench::Pair pair;
    for (auto _ : state)
    {
        auto model = std::make_unique<CTarifModel>();
        double modelMs = 0, fileMs = 0;
        const auto load = [&]
        {
            const double start = bench::ThreadCpuMs();
            model->Load(&settings, &session);
            modelMs = bench::ThreadCpuMs() - start;
        };
        const auto read = [&]
        {
            const double start = bench::ThreadCpuMs();
            if (!ReadList(m.folder, static_cast<size_t>(m.providers)))
                state.SkipWithError("the list did not load");
            fileMs = bench::ThreadCpuMs() - start;
        };
        if (pair.OursFirst())
            load(), read();
        else
            read(), load();
        if (model->GetProviderList().size() != static_cast<size_t>(m.providers))
            state.SkipWithError("the model did not load");
        model.reset(); // freeing is no part of the load
        pair.Add(modelMs, fileMs);
    }
    pair.Report(state);
}

// The time is the ranking's; base: one evaluation pass over the same
// providers at the same moment.
void BM_RankBesideEvaluation(benchmark::State& state)
{
    const Machine& m = InstallList(static_cast<int>(state.range(0)));
    CSettings settings;
    NoSession session;
    CTarifModel model;
    model.Load(&settings, &session);
    bench::Pair pair;
    for (auto _ : state)
    {
        size_t ranked = 0;
        pair.Repeat(
            [&]
            {
                int flags = 0;
                ranked = model.RankProviders(flags, nullptr)->GetCount();
            },
            [&]
            {
                const CTarifMoment moment(false, platform::Now());
                for (const auto& [id, provider] : model.GetDatabase().GetProviders())
                    provider->EvaluateNow(moment);
            });
        if (ranked != static_cast<size_t>(m.providers))
            state.SkipWithError("not every provider was ranked");
    }
    pair.Report(state);
}

// repetitions enough for a median that holds, fewer for the larger lists
BENCHMARK(BM_LoadBesideExpat)->Arg(1000)->Iterations(51)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBesideExpat)->Arg(10000)->Iterations(21)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBesideExpat)->Arg(50000)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadModel)->Arg(1000)->Arg(10000)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RankBesideEvaluation)->Arg(1000)->Iterations(51)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RankBesideEvaluation)->Arg(10000)->Iterations(21)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RankBesideEvaluation)->Arg(100000)->Iterations(11)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
