// Start to ranking shown, and the peak of resident memory by then, of the
// main window over the shipped tariff list and over one of 10,000 providers,
// beside a bare toolkit window that shows one list of as many rows; both are
// started in turns (BenchPair.h). Each start is a process of its own (this
// program, started with --child), so loading the libraries and the
// toolkit's set-up count as they do for a user. The time is the CPU time of
// that process up to the shown ranking; the time on the wall is reported
// beside it.
#include "../BenchPair.h"
#include "../BenchRoot.h"
#include "../TarifListXml.h"
#include "BenchProgram.h"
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
using bench::MonotonicMs;

// A value in kB of /proc/self/status: "VmRSS:", "VmHWM:".
long StatusKb(const char* field)
{
    std::string status;
    if (!platform::ReadWholeFile("/proc/self/status", status, 1 << 16))
        return 0;
    const size_t at = status.find(field);
    return at == std::string::npos ? 0 : std::atol(status.c_str() + at + std::strlen(field));
}

// The child: one start, then "wall-ms cpu-ms peak-kB rows" into the result file.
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
        const double cpuMs = bench::ProcessCpuMs();
        const double ms = MonotonicMs() - startedMs;
        const long peak = StatusKb("VmHWM:");
        platform::AtomicReplace(resultFile,
                                platform::FormatC("%.3f %.3f %ld %d", ms, cpuMs, peak, rows));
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
    double cpuMs = 0;
    long peakKb = 0;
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
    return std::sscanf(text.c_str(), "%lf %lf %ld %d", &out.ms, &out.cpuMs, &out.peakKb,
                       &out.rows) == 4;
}

// "tarif.dat" of the machine: the shipped one for 0, else a list of that
// many providers.
void InstallList(int providers)
{
    const std::string target = platform::JoinPath(CSettings().GetPATH(), "tarif.dat");
    if (providers == 0)
    {
        platform::CopyFile(platform::JoinPath(DALVANO_DATA_DIR, "tarif.dat"), target);
        return;
    }
    std::string stored = bench::MakeTariffXml(providers, 10);
    ScrambleTarif(stored);
    platform::AtomicReplace(target, stored);
}

// The time is the main window's start (CPU time); base: the bare window's
// with as many rows. Beside it the same on the wall, and the peaks of
// resident memory (`mem_`).
void BM_MainWindowBesideBareWindow(benchmark::State& state)
{
    InstallList(static_cast<int>(state.range(0)));
    // the rows the main window shows, for the bare window to show as many
    StartResult first;
    if (!StartOnce("main", 0, first))
    {
        state.SkipWithError("the start failed (no display?)");
        return;
    }
    const int rows = first.rows;
    bench::Pair cpu, wall, memory;
    for (auto _ : state)
    {
        StartResult main, bare;
        const bool started = cpu.OursFirst()
                                 ? StartOnce("main", 0, main) && StartOnce("bare", rows, bare)
                                 : StartOnce("bare", rows, bare) && StartOnce("main", 0, main);
        if (!started)
        {
            state.SkipWithError("the start failed (no display?)");
            return;
        }
        if (main.rows != rows || bare.rows != rows)
            state.SkipWithError("not every provider was shown");
        state.SetIterationTime(main.cpuMs / 1000.0);
        cpu.Add(main.cpuMs, bare.cpuMs);
        wall.Add(main.ms, bare.ms);
        memory.Add(static_cast<double>(main.peakKb) / 1024.0,
                   static_cast<double>(bare.peakKb) / 1024.0);
    }
    cpu.Report(state);
    wall.Report(state, "wall_");
    memory.Report(state, "mem_", "MiB");
    state.counters["rows"] = rows;
}
// 0: the shipped list
BENCHMARK(BM_MainWindowBesideBareWindow)
    ->Arg(0)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(11);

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
    g_self = bench::SelfPath();
    PrepareMachine();
    return bench::RunOnDisplay(argc, argv);
}
