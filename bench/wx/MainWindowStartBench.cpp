// Start to ranking shown, and the resident memory then, of the main window
// over a tariff list of N providers beside a bare toolkit window that shows
// one list of as many rows, both started in each iteration. Each start is a
// process of its own (this program, started with --child), so loading the
// libraries and the toolkit's set-up count as they do for a user.
#include "../BenchRoot.h"
#include "../TarifListXml.h"
#include "platform/base/ChildProcess.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/StringTable.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Prompter.h"
#include "platform/wx/WxMessageLoop.h"
#include "platform/wx/WxPrompter.h"
#include "settings/Settings.h"
#include "tariffs/TarifScramble.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/DalvanoApp.h"
#include "ui/wx/Dalvano2xDlgView.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
double MonotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

long ResidentKb()
{
    std::string status;
    if (!platform::ReadWholeFile("/proc/self/status", status, 1 << 16))
        return 0;
    const size_t at = status.find("VmRSS:");
    return at == std::string::npos ? 0 : std::atol(status.c_str() + at + 6);
}

// The child: one start, then "milliseconds resident-kB rows" into the result file.
int RunChild(const std::string& mode, int bareRows, double startedMs, const std::string& resultFile,
             int argc, char** argv)
{
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 1;
    int rows = 0;
    {
        platform::WxMessageLoop loop;
        platform::SetLoop(&loop);
        platform::WxPrompter prompter;
        platform::SetPrompter(&prompter);
        wxFrame* frame = nullptr;
        CDalvanoApp app;
        CDalvano2xDlg dialog(app);
        if (mode == "main")
        {
            CSettings settings;
            platform::SetProgramStringFile(
                platform::JoinPath(settings.GetPATH(), "Dalvano.strings"));
            dialog.CheckSingleInstance();
            dialog.SetAfterDll(true); // the start without the splash's pause
            auto* view = new ui::CDalvano2xDlgView(dialog, &prompter);
            dialog.SetView(view);
            if (!view->InitAndShow())
                return 1;
            rows = view->GetRowCount();
            frame = view;
        }
        else
        {
            frame = new wxFrame(nullptr, wxID_ANY, "Liste");
            auto* list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(300, 190),
                                        wxLC_REPORT | wxLC_SINGLE_SEL);
            for (const char* heading : {"Anm.", "Preis", "Speed", "Name"})
                list->AppendColumn(heading);
            for (int row = 0; row < bareRows; ++row)
            {
                const long item = list->InsertItem(row, "__");
                list->SetItem(item, 1, "1.00 Ct");
                list->SetItem(item, 2, "0 unbek.");
                list->SetItem(item, 3, wxString::Format("Anbieter %d", row));
            }
            frame->Show();
            rows = list->GetItemCount();
        }
        frame->Update();
        loop.PumpPending();
        const double ms = MonotonicMs() - startedMs;
        const long rss = ResidentKb();
        platform::AtomicReplace(resultFile, platform::FormatC("%.3f %ld %d", ms, rss, rows));
        if (mode == "main")
            dialog.DestroyWindow();
        delete frame;
        loop.PumpPending();
        platform::SetPrompter(nullptr);
        platform::SetLoop(nullptr);
    }
    wxEntryCleanup();
    return 0;
}

std::string g_self;

struct StartResult
{
    double ms = 0;
    long rssKb = 0;
    int rows = 0;
};

bool StartOnce(const char* mode, int rows, StartResult& out)
{
    const std::string result = platform::JoinPath(platform::RootDir(), "start.txt");
    platform::RemoveFile(result);
    int pid = 0, code = -1;
    const std::string started = platform::FormatC("%.3f", MonotonicMs());
    if (!platform::ChildProcess::Start(
            {g_self, "--child", mode, std::to_string(rows), started, result}, {}, &pid) ||
        platform::ChildProcess::WaitFor(pid, 60000, &code) !=
            platform::ChildProcess::State::Ended ||
        code != 0)
    {
        std::fprintf(stderr, "%s start: exit status %d\n", mode, code);
        return false;
    }
    std::string text;
    platform::ReadWholeFile(result, text, 256);
    return std::sscanf(text.c_str(), "%lf %ld %d", &out.ms, &out.rssKb, &out.rows) == 3;
}

// "tarif.dat" of the machine with a list of that many providers.
void InstallList(int providers)
{
    std::string stored = bench::MakeTariffXml(providers, 10);
    ScrambleTarif(stored);
    platform::AtomicReplace(platform::JoinPath(CSettings().GetPATH(), "tarif.dat"), stored);
}

// The time is the main window's start; bare_ms is the bare window's in the
// same iterations.
void BM_MainWindowBesideBareWindow(benchmark::State& state)
{
    const int providers = static_cast<int>(state.range(0));
    InstallList(providers);
    double mainMs = 0, bareMs = 0, mainRss = 0, bareRss = 0;
    for (auto _ : state)
    {
        StartResult main, bare;
        if (!StartOnce("main", 0, main) || !StartOnce("bare", providers, bare))
        {
            state.SkipWithError("the start failed (no display?)");
            return;
        }
        if (main.rows != providers || bare.rows != providers)
            state.SkipWithError("not every provider was shown");
        state.SetIterationTime(main.ms / 1000.0);
        mainMs += main.ms;
        bareMs += bare.ms;
        mainRss += static_cast<double>(main.rssKb);
        bareRss += static_cast<double>(bare.rssKb);
    }
    using benchmark::Counter;
    state.counters["main_ms"] = Counter(mainMs, Counter::kAvgIterations);
    state.counters["bare_ms"] = Counter(bareMs, Counter::kAvgIterations);
    state.counters["main/bare"] = bareMs > 0 ? mainMs / bareMs : 0;
    state.counters["main_rss_kB"] = Counter(mainRss, Counter::kAvgIterations);
    state.counters["bare_rss_kB"] = Counter(bareRss, Counter::kAvgIterations);
}
BENCHMARK(BM_MainWindowBesideBareWindow)
    ->Arg(40)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The machine the main window starts on: the shipped texts and holidays, the device.
void PrepareMachine()
{
    const std::string folder = bench::MakeInstallFolder();
    for (const char* name : {"Dalvano.strings", "Feiertags.dat"})
        platform::CopyFile(platform::JoinPath(DALVANO_DATA_DIR, name),
                           platform::JoinPath(folder, name));
    CSettings settings;
    settings.SetDefaultDFUDeviceName("Standardmodem");
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(argv[2], std::atoi(argv[3]), std::atof(argv[4]), argv[5], 1, argv);
    g_self = platform::FormatC("/proc/%d/exe", static_cast<int>(::getpid()));
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0)
        g_self.assign(path, static_cast<size_t>(n));
    PrepareMachine();
    // A private display ends with its last client: this one stays connected
    // for every start.
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv))
    {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
