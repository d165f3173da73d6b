// Start to ranking shown, and the peak of resident memory by then, of the
// main window over the shipped tariff list and over one of 10,000 providers,
// beside a bare toolkit window that shows one list of as many rows as the
// main window's, held as the main window holds them: their texts in memory,
// shown by a virtual list of the same size as they are asked for. Both are
// started in turns (BenchPair.h), and each side tells how many rows its list
// holds, how many fit in it and that it painted them. Each start is a process of its own (this
// program, started with --child), so loading the libraries and the
// toolkit's set-up count as they do for a user. The time is the CPU time of
// that process up to the shown ranking; the time on the wall is reported
// beside it. The first start, not timed, finds no image of the new list and
// stores one; the timed starts read it, as every start after the first does.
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
#include "settings/tests/FirstStartLists.h"
#include "tariffs/TarifFileReader.h"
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
#include <vector>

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

// The bare side's list: the rows' texts one after the other, each column's
// text asked for as a row is painted, as the main window's list does.
class BareList : public wxListCtrl
{
  public:
    BareList(wxWindow* parent, const wxSize& size, int rows)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, size,
                     wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_VIRTUAL)
    {
        for (const char* heading : {"Anm.", "Preis", "Speed", "Name"})
            AppendColumn(heading);
        for (int row = 0; row < rows; ++row)
            for (const std::string& text :
                 {std::string("__"), std::string("1.00 Ct"), std::string("0 unbek."),
                  "Anbieter " + std::to_string(row)})
            {
                m_texts += text;
                m_ends.push_back(m_texts.size());
            }
        SetItemCount(rows);
    }

  protected:
    wxString OnGetItemText(long item, long column) const override
    {
        const size_t at = static_cast<size_t>(item) * 4 + static_cast<size_t>(column);
        const size_t begin = at == 0 ? 0 : m_ends[at - 1];
        return wxString::FromUTF8(m_texts.data() + begin, m_ends[at] - begin);
    }

  private:
    std::string m_texts;
    std::vector<size_t> m_ends;
};

// The first list control in the window or below it.
wxListCtrl* FindList(wxWindow* window)
{
    if (auto* list = dynamic_cast<wxListCtrl*>(window))
        return list;
    for (wxWindow* child : window->GetChildren())
        if (wxListCtrl* list = FindList(child))
            return list;
    return nullptr;
}

// Counts the paints of the window and of everything below it.
void CountPaints(wxWindow* window, int& paints)
{
    window->Bind(wxEVT_PAINT,
                 [&paints](wxPaintEvent& event)
                 {
                     ++paints;
                     event.Skip();
                 });
    for (wxWindow* child : window->GetChildren())
        CountPaints(child, paints);
}

// The child: one start, then "wall-ms cpu-ms peak-kB rows per-page width
// height" into the result file, once its list has painted.
int RunChild(const std::string& mode, int bareRows, wxSize bareSize, double startedMs,
             const std::string& resultFile, int argc, char** argv)
{
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 1;
    {
        platform::WxMessageLoop loop;
        platform::SetLoop(&loop);
        platform::WxPrompter prompter;
        platform::SetPrompter(&prompter);
        wxFrame* frame = nullptr;
        wxListCtrl* list = nullptr;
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
            frame = view;
            list = FindList(view);
        }
        else
        {
            frame = new wxFrame(nullptr, wxID_ANY, "Liste");
            list = new BareList(frame, bareSize, bareRows);
            // the frame's only child fills it
            frame->SetClientSize(bareSize);
            frame->Show();
        }
        if (!list)
            return 1;
        int paints = 0;
        CountPaints(list, paints);
        frame->Update();
        loop.PumpPending();
        // shown is painted: a display that maps the window late paints it late
        for (const double until = MonotonicMs() + 10000; paints == 0 && MonotonicMs() < until;)
        {
            ::usleep(1000);
            loop.PumpPending();
        }
        const double cpuMs = bench::ProcessCpuMs();
        const double ms = MonotonicMs() - startedMs;
        const long peak = StatusKb("VmHWM:");
        const wxSize size = list->GetSize();
        platform::AtomicReplace(resultFile,
                                platform::FormatC("%.3f %.3f %ld %d %d %d %d %d", ms, cpuMs, peak,
                                                  list->GetItemCount(), list->GetCountPerPage(),
                                                  size.GetWidth(), size.GetHeight(), paints));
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
    int rows = 0;    // the list holds
    int perPage = 0; // fit in it
    int width = 0;
    int height = 0;
    int paints = 0;
};

bool StartOnce(const char* mode, const StartResult& like, StartResult& out)
{
    const std::string result = platform::JoinPath(platform::RootDir(), "start.txt");
    platform::RemoveFile(result);
    int pid = 0, code = -1;
    const std::string started = platform::FormatC("%.3f", MonotonicMs());
    if (!platform::ChildProcess::Start({g_self, "--child", mode, std::to_string(like.rows),
                                        std::to_string(like.width), std::to_string(like.height),
                                        started, result},
                                       {}, &pid) ||
        platform::ChildProcess::WaitFor(pid, 60000, &code) !=
            platform::ChildProcess::State::Ended ||
        code != 0)
    {
        std::fprintf(stderr, "%s start: exit status %d\n", mode, code);
        return false;
    }
    std::string text;
    platform::ReadWholeFile(result, text, 256);
    return std::sscanf(text.c_str(), "%lf %lf %ld %d %d %d %d %d", &out.ms, &out.cpuMs, &out.peakKb,
                       &out.rows, &out.perPage, &out.width, &out.height, &out.paints) == 8;
}

// "tarif.dat" of the machine: the shipped one for 0, else a list of that
// many providers. It then stands still for as long as a list must before its
// image may stand for it, as a user's list does between its updates.
void InstallList(int providers)
{
    const std::string target = platform::JoinPath(CSettings().GetPATH(), "tarif.dat");
    if (providers == 0)
        platform::CopyFile(platform::JoinPath(DALVANO_DATA_DIR, "tarif.dat"), target);
    else
    {
        std::string stored = bench::MakeTariffXml(providers, 10);
        ScrambleTarif(stored);
        platform::AtomicReplace(target, stored);
    }
    ::usleep((CTarifFileReader::StoredBytes::kSettledSeconds * 1000 + 200) * 1000);
}

// The time is the main window's start (CPU time); base: the bare window's
// with as many rows. Beside it the same on the wall, and the peaks of
// resident memory (`mem_`).
void BM_MainWindowBesideBareWindow(benchmark::State& state)
{
    InstallList(static_cast<int>(state.range(0)));
    // the rows the main window shows and its list's size, for the bare
    // window to show as many in a list as large
    StartResult first;
    if (!StartOnce("main", first, first))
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
                                 ? StartOnce("main", first, main) && StartOnce("bare", first, bare)
                                 : StartOnce("bare", first, bare) && StartOnce("main", first, main);
        if (!started)
        {
            state.SkipWithError("the start failed (no display?)");
            return;
        }
        if (main.rows != rows || bare.rows != rows)
            state.SkipWithError("not every provider was shown");
        if (bare.perPage != main.perPage || main.paints == 0 || bare.paints == 0)
        {
            std::fprintf(stderr,
                         "main %d rows, %d on screen (%dx%d), %d paints; bare %d, %d (%dx%d), %d\n",
                         main.rows, main.perPage, main.width, main.height, main.paints, bare.rows,
                         bare.perPage, bare.width, bare.height, bare.paints);
            state.SkipWithError("the lists did not show as many rows on the screen");
        }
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
    state.counters["rows_on_screen"] = first.perPage;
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
    settings_test::StoreFirstStartLists();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 8 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(argv[2], std::atoi(argv[3]), wxSize(std::atoi(argv[4]), std::atoi(argv[5])),
                        std::atof(argv[6]), argv[7], 1, argv);
    g_self = bench::SelfPath();
    PrepareMachine();
    return bench::RunOnDisplay(argc, argv);
}
