// Loading a stored tariff list of 1,000 providers with 10 rules each, next to
// expat alone parsing the same plain XML, and one ranking over those providers.

#include "BenchRoot.h"
#include "config/Registry.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/registry/Registry.h"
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

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
std::string MakeTariffXml()
{
    static const char* const kRules[] = {
        "<ge a=\"stunde.tag\" b=\"18\"/>",
        "<lt a=\"stunde.tag\" b=\"6\"/>",
        "<or><eq a=\"tag.woche\" b=\"0\"/><eq a=\"tag.woche\" b=\"6\"/></or>",
        "<eq a=\"feiertag\" b=\"J\"/>",
        "<in-range a=\"tag.monat\" b=\"1-7\"/>",
        "<in-range a=\"minute.tag\" b=\"720-809,1200-\"/>",
        "<gt a=\"online.monat\" b=\"299\"/>",
        "<ge a=\"anrufe.woche\" b=\"20\"/>",
        "<lt a=\"anmeldungsdauer\" b=\"43200\"/>",
        "<and><not><eq a=\"feiertag\" b=\"J\"/></not><in-range a=\"datum.monat\" b=\"6-8\"/></and>",
    };
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Providerliste date=\"15.12.2026\">\n";
    for (int i = 0; i < 1000; ++i)
    {
        const std::string n = std::to_string(10000 + i);
        xml += " <Provider id=\"id-" + n + "\">\n  <name>Anbieter " + n +
               "</name>\n"
               "  <telefonnummer>0193" +
               n + "</telefonnummer>\n  <username>nutzer" + n +
               "</username>\n  <passwort>kennwort</passwort>\n  <info>Tarif Nummer " + n +
               "</info>\n  <set k0=\"preis\" v0=\"1." + std::to_string(i % 97) +
               "\" k1=\"takt\" v1=\"" +
               (i % 3 == 0   ? "1"
                : i % 3 == 1 ? "10"
                             : "60") +
               "\"/>\n";
        for (int r = 0; r < 10; ++r)
            xml += "  <rule>" + std::string(kRules[r]) + "<set k0=\"preis\" v0=\"0." +
                   std::to_string((i + r) % 90 + 10) + "\"/></rule>\n";
        xml += " </Provider>\n";
    }
    return xml + "</Providerliste>\n";
}

const std::string& PlainXml()
{
    static const std::string xml = MakeTariffXml();
    return xml;
}

// One emulated machine for the whole run, with the list stored in it.
const std::string& InstallFolder()
{
    static const std::string folder = []
    {
        const std::string dir = bench::MakeInstallFolder();
        std::string stored = PlainXml();
        ScrambleTarif(stored);
        platform::AtomicReplace(dir + "/tarif.dat", stored);
        platform::AtomicReplace(dir + "/Feiertags.dat", "<f><feiertag d=\"20261225\"/></f>");
        return dir;
    }();
    return folder;
}

void NoStart(void*, const char*, const char**) {}
void NoEnd(void*, const char*) {}
void NoText(void*, const char*, int) {}

void BM_ExpatAlone(benchmark::State& state)
{
    const std::string& xml = PlainXml();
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
BENCHMARK(BM_ExpatAlone)->Unit(benchmark::kMillisecond);

void BM_LoadTarifDat(benchmark::State& state)
{
    const std::string path = InstallFolder() + "/tarif.dat";
    for (auto _ : state)
    {
        // as the program reads it
        CTarifFileReader reader;
        benchmark::DoNotOptimize(reader.ParseStoredFile(path));
        if (reader.GetProviders().size() != 1000)
            state.SkipWithError("the list did not load");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PlainXml().size()));
}
BENCHMARK(BM_LoadTarifDat)->Unit(benchmark::kMillisecond);

class NoSession : public CTarifSessionLink
{
  public:
    CTarifProvider* GetProvider() const override { return nullptr; }
    void SetProvider(CTarifProvider*) override {}
};

// One ranking against one evaluation pass over the same providers: the
// ranking evaluates each of them once, and sorting should cost it less than
// as much again.
struct LoadedModel
{
    LoadedModel()
    {
        InstallFolder();
        model.Load(&settings, &session);
    }
    CSettings settings;
    NoSession session;
    CTarifModel model;
};

void BM_EvaluateProviders(benchmark::State& state)
{
    LoadedModel loaded;
    const CTarifMoment moment(false, platform::Now());
    for (auto _ : state)
        for (const auto& [id, provider] : loaded.model.GetDatabase().GetProviders())
            provider->EvaluateNow(moment);
}
BENCHMARK(BM_EvaluateProviders)->Unit(benchmark::kMillisecond);

void BM_RankProviders(benchmark::State& state)
{
    LoadedModel loaded;
    for (auto _ : state)
    {
        int flags = 0;
        CTarifRanking* ranking = loaded.model.RankProviders(flags, nullptr);
        if (ranking->GetCount() != 1000)
            state.SkipWithError("not every provider was ranked");
    }
}
BENCHMARK(BM_RankProviders)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
