#pragma once
// What the window benchmarks share: the clock their children report on,
// their own file, which they start as those children, and their run with
// the toolkit on the display.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace bench
{
inline double MonotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The running benchmark's file; its /proc name where it cannot be read.
inline std::string SelfPath()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0)
        return std::string(path, static_cast<size_t>(n));
    return "/proc/" + std::to_string(::getpid()) + "/exe";
}

// The benchmarks the command line names, with the toolkit started: a
// private display ends with its last client, and this one stays connected
// for every child it starts.
inline int RunOnDisplay(int argc, char** argv)
{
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
} // namespace bench
