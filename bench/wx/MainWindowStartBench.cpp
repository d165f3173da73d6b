// Start to ranking shown, and the resident memory then, of the main window
// beside a bare toolkit window that shows one list of as many rows. Each
// start is a process of its own (this program, started with --child), so
// loading the libraries and the toolkit's set-up count as they do for a user.
#include "../BenchRoot.h"
#include "platform/base/ChildProcess.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/StringTable.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Prompter.h"
#include "platform/wx/WxMessageLoop.h"
#include "platform/wx/WxPrompter.h"
#include "settings/Settings.h"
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
constexpr int kBareRows = 40;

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

// The child: one start, then "milliseconds resident-kB" into the result file.
int RunChild(const std::string& mode, double startedMs, const std::string& resultFile, int argc,
             char** argv)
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
            view->Show();
            if (!dialog.OnInitDialog())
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
            for (int row = 0; row < kBareRows; ++row)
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

void Start(benchmark::State& state, const char* mode)
{
    const std::string result = platform::JoinPath(platform::RootDir(), "start.txt");
    double ms = 0, rss = 0;
    int rows = 0;
    for (auto _ : state)
    {
        platform::RemoveFile(result);
        int pid = 0, code = -1;
        const std::string started = platform::FormatC("%.3f", MonotonicMs());
        if (!platform::ChildProcess::Start({g_self, "--child", mode, started, result}, {}, &pid) ||
            platform::ChildProcess::WaitFor(pid, 60000, &code) !=
                platform::ChildProcess::State::Ended ||
            code != 0)
        {
            state.SkipWithError("the start failed (no display?)");
            return;
        }
        std::string text;
        platform::ReadWholeFile(result, text, 256);
        double runMs = 0;
        long runRss = 0;
        std::sscanf(text.c_str(), "%lf %ld %d", &runMs, &runRss, &rows);
        state.SetIterationTime(runMs / 1000.0);
        ms += runMs;
        rss += static_cast<double>(runRss);
    }
    state.counters["start_ms"] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
    state.counters["rss_kB"] = benchmark::Counter(rss, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = rows;
}

void BM_MainWindowToRanking(benchmark::State& state)
{
    Start(state, "main");
}
void BM_BareListWindow(benchmark::State& state)
{
    Start(state, "bare");
}
BENCHMARK(BM_MainWindowToRanking)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BareListWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The machine the main window starts on: the shipped files, the device.
void PrepareMachine()
{
    const std::string folder = bench::MakeInstallFolder();
    for (const char* name : {"Dalvano.strings", "tarif.dat", "Feiertags.dat"})
        platform::CopyFile(platform::JoinPath(DALVANO_DATA_DIR, name),
                           platform::JoinPath(folder, name));
    CSettings settings;
    settings.SetDefaultDFUDeviceName("Standardmodem");
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(argv[2], std::atof(argv[3]), argv[4], 1, argv);
    g_self = platform::FormatC("/proc/%d/exe", static_cast<int>(::getpid()));
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0)
        g_self.assign(path, static_cast<size_t>(n));
    PrepareMachine();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
