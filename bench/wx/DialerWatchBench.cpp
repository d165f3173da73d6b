// The dialer protection's costs with a large phonebook and startup folder:
// the program's start with N phonebook entries (each start a process of its
// own, as in MainWindowStartBench), and, on one main window, the work of a
// phonebook-watch tick, a connection-watch tick with no line, and the first
// watch runs at the start, which dispatch no messages and so hold the window.
// Needs a display: run it under platform/wx/tests/support/run-with-xvfb.
#include "../BenchRoot.h"
#include "BenchProgram.h"
#include "platform/base/ChildProcess.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/StringTable.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Prompter.h"
#include "platform/ras/RasState.h"
#include "platform/wx/WxMessageLoop.h"
#include "platform/wx/WxPrompter.h"
#include "settings/AutostartItem.h"
#include "settings/ProtectedRecords.h"
#include "settings/Settings.h"
#include "settings/tests/FirstStartLists.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/DalvanoApp.h"
#include "ui/wx/Dalvano2xDlgView.h"
#include "ui/wx/DialerProtectionDlgWnd.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dialog.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace
{
using bench::MonotonicMs;

double ChildrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto ms = [](const timeval& t)
    { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The phonebook of the machine: N entries of outside programs, written
// as the service keeps them.
void InstallPhonebook(int entries)
{
    platform::RasState state;
    std::string known;
    for (int i = 0; i < entries; ++i)
    {
        platform::RasEntryRecord e;
        e.name = platform::FormatC("Anbieter %04d", i);
        known += CProtectedRecords::MakeRecord({e.name, platform::FormatC("030%07d", i)});
        e.options = 0x318;
        e.countryId = e.countryCode = 49;
        e.localNumber = platform::FormatC("030%07d", i);
        e.deviceType = "modem";
        e.deviceName = "Standardmodem";
        state.entries.push_back(e);
    }
    const std::string folder = platform::RasStateStore::Folder();
    platform::MakeDirectories(folder, 0700);
    platform::AtomicReplace(platform::JoinPath(folder, "phonebook"),
                            platform::RasFormatStateFile(platform::RasStateFile::Phonebook, state),
                            0600);
    // known to the program, as a start before took them
    CSettings settings;
    settings.StoreProtectedItem(CSettings::kRasEntries, known);
}

void InstallStartupFiles(int files)
{
    const std::string folder = CAutostartItem::GetSourceFolder(7);
    platform::MakeDirectories(folder);
    std::string known;
    for (int i = 0; i < files; ++i)
    {
        const std::string name = platform::FormatC("p%04d.desktop", i);
        platform::AtomicReplace(platform::JoinPath(folder, name),
                                "[Desktop Entry]\nType=Application\nExec=/bin/true\n");
        known += CProtectedRecords::MakeRecord(
            {platform::FormatC("p%04d", i), CAutostartItem::FolderFilePath(folder, name), "7"});
    }
    CSettings settings;
    settings.StoreProtectedItem(CSettings::kMyAutostart, known);
}

// The loop and the message boxes, there before the main window and after it.
struct Toolkit
{
    Toolkit()
    {
        platform::SetLoop(&loop);
        platform::SetPrompter(&prompter);
    }
    ~Toolkit()
    {
        platform::SetPrompter(nullptr);
        platform::SetLoop(nullptr);
    }
    platform::WxMessageLoop loop;
    platform::WxPrompter prompter;
};

// One main window of the program, as the program starts it.
class MainWindow
{
  public:
    MainWindow() : m_dialog(m_app)
    {
        CSettings settings;
        platform::SetProgramStringFile(platform::JoinPath(settings.GetPATH(), "Dalvano.strings"));
        m_dialog.CheckSingleInstance();
        m_dialog.SetAfterDll(true);
        m_view = new ui::CDalvano2xDlgView(m_dialog, &m_toolkit.prompter);
        m_dialog.SetView(m_view);
        m_ok = m_view->InitAndShow();
        m_toolkit.loop.PumpPending();
    }
    ~MainWindow()
    {
        m_dialog.DestroyWindow();
        delete m_view;
        m_toolkit.loop.PumpPending();
    }
    bool Ok() const { return m_ok; }
    CDalvano2xDlg& Dialog() { return m_dialog; }

  private:
    Toolkit m_toolkit;
    CDalvanoApp m_app;
    CDalvano2xDlg m_dialog;
    ui::CDalvano2xDlgView* m_view = nullptr;
    bool m_ok = false;
};

// The child: one start, then its milliseconds into the result file.
int RunChild(double startedMs, const std::string& resultFile, int argc, char** argv)
{
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 1;
    {
        MainWindow window;
        if (!window.Ok())
            return 1;
        platform::AtomicReplace(resultFile, platform::FormatC("%.3f", MonotonicMs() - startedMs));
    }
    wxEntryCleanup();
    return 0;
}

std::string g_self;

// The time is the start's CPU time (the process's own, its libraries and
// the toolkit included); wall_ms is the time to the window shown.
void BM_StartWithPhonebook(benchmark::State& state)
{
    InstallPhonebook(static_cast<int>(state.range(0)));
    const std::string result = platform::JoinPath(platform::RootDir(), "start.txt");
    double wallMs = 0;
    for (auto _ : state)
    {
        platform::RemoveFile(result);
        const double cpuBefore = ChildrenCpuMs();
        int pid = 0, code = -1;
        if (!platform::ChildProcess::Start(
                {g_self, "--child", platform::FormatC("%.3f", MonotonicMs()), result}, {}, &pid) ||
            platform::ChildProcess::WaitFor(pid, 120000, &code) !=
                platform::ChildProcess::State::Ended ||
            code != 0)
        {
            state.SkipWithError("the start failed (no display?)");
            return;
        }
        std::string text;
        platform::ReadWholeFile(result, text, 64);
        wallMs += std::atof(text.c_str());
        state.SetIterationTime((ChildrenCpuMs() - cpuBefore) / 1000.0);
    }
    state.counters["wall_ms"] = benchmark::Counter(wallMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartWithPhonebook)
    ->Arg(10)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The work of one phonebook-watch tick: every entry read and compared with
// the known ones (the pauses of its message dispatch left out); per entry
// it stays the same whatever the phonebook's size.
void BM_PhonebookWatchTick(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    InstallPhonebook(entries);
    MainWindow window;
    if (!window.Ok())
    {
        state.SkipWithError("no main window");
        return;
    }
    CDalvano2xDlg& dialog = window.Dialog();
    for (auto _ : state)
    {
        CDalvano2xDlg::CKnownRasEntries current, found;
        dialog.EnumRasEntries(current, false);
        CDalvano2xDlg::FindNewRasEntries(current, dialog.GetKnownRasEntries(), found);
        if (current.size() != static_cast<size_t>(entries))
            state.SkipWithError("not every entry was read");
        benchmark::DoNotOptimize(found);
    }
    state.counters["per_entry"] = benchmark::Counter(static_cast<double>(entries),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhonebookWatchTick)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A connection-watch tick while no line stands, with a large phonebook: it
// runs ten times a second for as long as the program runs.
void BM_ConnectionWatchTickWithoutLine(benchmark::State& state)
{
    InstallPhonebook(static_cast<int>(state.range(0)));
    MainWindow window;
    if (!window.Ok())
    {
        state.SkipWithError("no main window");
        return;
    }
    for (auto _ : state)
        if (window.Dialog().WatchConnections() != 0)
            state.SkipWithError("a line stands");
}
BENCHMARK(BM_ConnectionWatchTickWithoutLine)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The watch runs at the start dispatch no messages: each holds the window
// for as long as it takes (goal: at most 100 ms each at 1,000 entries and
// 1,000 startup files).
void BM_FirstWatchRunsHoldTheWindow(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    InstallPhonebook(count);
    InstallStartupFiles(count);
    MainWindow window;
    if (!window.Ok())
    {
        state.SkipWithError("no main window");
        return;
    }
    double phonebookMs = 0, autostartMs = 0;
    for (auto _ : state)
    {
        const double start = MonotonicMs();
        CDalvano2xDlg::CKnownRasEntries entries, changed;
        window.Dialog().EnumRasEntries(entries, false);
        CDalvano2xDlg::FindNewRasEntries(entries, window.Dialog().GetKnownRasEntries(), changed);
        const double between = MonotonicMs();
        CAutostartList items, found;
        window.Dialog().ReadAutostartFolders(items, false);
        CDalvano2xDlg::FindNewAutostart(items, window.Dialog().GetKnownAutostart(), found);
        phonebookMs += between - start;
        autostartMs += MonotonicMs() - between;
    }
    using benchmark::Counter;
    state.counters["phonebook_ms"] = Counter(phonebookMs, Counter::kAvgIterations);
    state.counters["autostart_ms"] = Counter(autostartMs, Counter::kAvgIterations);
}
BENCHMARK(BM_FirstWatchRunsHoldTheWindow)->Arg(1000)->Unit(benchmark::kMillisecond);

// The milliseconds from `open` to its modal window shown and drawn; the
// window is closed then.
double OpenModal(const std::function<void()>& open)
{
    const double start = MonotonicMs();
    double shownMs = -1;
    std::function<void()> closeWhenShown;
    closeWhenShown = [&]
    {
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(top); dialog && dialog->IsModal())
            {
                dialog->Update();
                shownMs = MonotonicMs() - start;
                dialog->EndModal(wxID_CANCEL);
                return;
            }
        wxTheApp->CallAfter(closeWhenShown); // not up yet
    };
    wxTheApp->CallAfter(closeWhenShown);
    open();
    return shownMs;
}

// The dialer protection's settings with as many allowed numbers, beside the
// bare options sheet of the same main window, both opened in each iteration.
void BM_SettingsDialogBesideOptionsSheet(benchmark::State& state)
{
    InstallPhonebook(10);
    MainWindow window;
    if (!window.Ok())
    {
        state.SkipWithError("no main window");
        return;
    }
    CDalvano2xDlg& dialog = window.Dialog();
    CSettings& settings = dialog.GetSettings();
    std::string numbers;
    for (int64_t i = 0; i < state.range(0); ++i)
        numbers += CProtectedRecords::MakeRecord(
            {platform::FormatC("Nummer %lld", static_cast<long long>(i)),
             platform::FormatC("030 %07lld", static_cast<long long>(i))});
    settings.StoreProtectedItem(CSettings::kValidRasNumbers, numbers);
    double dialogMs = 0, sheetMs = 0;
    for (auto _ : state)
    {
        const double d = OpenModal(
            [&]
            {
                CDialerProtectionDlgWnd::Run(nullptr, dialog.GetController(), settings,
                                             dialog.GetKnownAutostart());
            });
        const double o = OpenModal([&] { dialog.OnOptions(1); });
        if (d < 0 || o < 0)
        {
            state.SkipWithError("a window did not open");
            return;
        }
        state.SetIterationTime(d / 1000.0);
        dialogMs += d;
        sheetMs += o;
    }
    using benchmark::Counter;
    state.counters["dialog_ms"] = Counter(dialogMs, Counter::kAvgIterations);
    state.counters["sheet_ms"] = Counter(sheetMs, Counter::kAvgIterations);
    state.counters["dialog/sheet"] = sheetMs > 0 ? dialogMs / sheetMs : 0;
}
BENCHMARK(BM_SettingsDialogBesideOptionsSheet)
    ->Arg(10)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The machine the main window starts on: the shipped texts and holidays, the device.
void PrepareMachine()
{
    const std::string folder = bench::MakeInstallFolder();
    // the user's folders below the root too: the startup files the
    // benchmark writes never reach the user's own
    const std::string root = platform::RootDir();
    for (const auto& [name, sub] : {std::pair<const char*, const char*>{"HOME", "home"},
                                    {"XDG_CONFIG_HOME", "config"},
                                    {"XDG_DATA_HOME", "data"},
                                    {"XDG_CACHE_HOME", "cache"},
                                    {"XDG_STATE_HOME", "state"},
                                    {"XDG_CONFIG_DIRS", "etc"}})
    {
        const std::string path = platform::JoinPath(root, sub);
        platform::MakeDirectories(path, 0700);
        ::setenv(name, path.c_str(), 1);
    }
    for (const char* name : {"Dalvano.strings", "Feiertags.dat", "tarif.dat"})
        platform::CopyFile(platform::JoinPath(DALVANO_DATA_DIR, name),
                           platform::JoinPath(folder, name));
    CSettings settings;
    settings.SetDefaultDFUDeviceName("Standardmodem");
    settings_test::StoreFirstStartLists();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(std::atof(argv[2]), argv[3], 1, argv);
    g_self = bench::SelfPath();
    PrepareMachine();
    return bench::RunOnDisplay(argc, argv);
}
