// The test display's script gives its command a window manager also when a
// program of the desktop starts badly, and says which one did not start.
// Stand-ins that fail as seen on a loaded machine come first in PATH. What
// the command started ends with it, however the script is ended.
#include "platform/testsupport/ScopedEnv.h"
#include "platform/wx/tests/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
const char* const kScript = DALVANO_SOURCE_DIR "/platform/wx/tests/support/run-with-xvfb";

// The program of that name in PATH, before the stand-ins come first.
std::string RealProgram(const std::string& name)
{
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');)
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0)
            return folder + "/" + name;
    return {};
}

struct StandIn
{
    std::string name;
    // the script's body; REAL stands for the real program's path, HERE for
    // the stand-ins' folder
    std::string body;
};

struct Case
{
    const char* what;
    std::vector<StandIn> standIns;
    bool windowManager;
    std::vector<std::string> said;
    std::vector<std::string> notSaid;
};

// Waits up to 30 s until the file $1 holds each of the other arguments,
// then asks whether a window manager has charge of the display.
const char* const kAwaitThenAskForTheWindowManager = R"(
errors=$1
shift
tries=0
for text in "$@"; do
  until grep -qF -- "$text" "$errors"; do
    if [ "$tries" -ge 600 ]; then break 2; fi
    sleep 0.05
    tries=$((tries + 1))
  done
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
)";

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Whether the process runs: a zombie has ended, only its parent has not
// taken its status yet.
bool Runs(int pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    const size_t name = std::getline(file, line) ? line.rfind(") ") : std::string::npos;
    return name != std::string::npos && name + 2 < line.size() && line[name + 2] != 'Z';
}

// A command with a tree below it: this shell, a sleep, and a shell with a
// sleep of its own, their pids written to $1 once all run. "ignore" in $2:
// all of them ignore SIGTERM and SIGINT; "leave": the command ends and
// leaves the rest running.
const char* const kTree = R"(
pids=$1
if [ "$2" = ignore ]; then trap '' TERM INT; fi
echo $$ > "$pids.part"
sleep 300 &
echo $! >> "$pids.part"
sh -c 'echo $$ >> "$1.part"; sleep 300 & echo $! >> "$1.part"; mv "$1.part" "$1"; wait' sh "$pids" &
if [ "$2" = leave ]; then
  while [ ! -e "$pids" ]; do sleep 0.05; done
  exit 0
fi
wait
)";
} // namespace

TEST(RunWithXvfbTest, NothingTheCommandStartedOutlivesTheScript)
{
    struct End
    {
        const char* what;
        const char* mode;
        int signal; // sent to the script once the tree runs; 0: none
        int code;
    };
    const End ends[] = {
        {"SIGTERM to the script", "", SIGTERM, 143},
        {"SIGINT to the script", "", SIGINT, 130},
        {"the command ends on its own", "leave", 0, 0},
        {"a command deaf to SIGTERM", "ignore", SIGTERM, 143},
    };
    const std::string root = std::getenv("DALVANO_ROOT");
    const std::string tree = root + "/tree.sh";
    std::ofstream(tree) << kTree;
    int number = 0;
    for (const End& end : ends)
    {
        SCOPED_TRACE(end.what);
        const std::string pidsFile = root + "/pids-" + std::to_string(++number);
        platform::test::ProgramRun run(pidsFile + ".errors");
        ASSERT_TRUE(run.Start({kScript, "sh", tree, pidsFile, end.mode}));
        std::vector<int> pids;
        for (int waited = 0; waited < 600 && pids.empty(); ++waited)
        {
            std::ifstream file(pidsFile);
            for (int pid; file >> pid;)
                pids.push_back(pid);
            if (pids.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_EQ(pids.size(), 4u) << run.Errors();
        if (end.signal)
        {
            ASSERT_EQ(::kill(run.Pid(), end.signal), 0);
        }
        int code = -1;
        const bool ended = run.WaitForEnd(20000, &code);
        EXPECT_TRUE(ended) << run.Errors();
        EXPECT_EQ(code, end.code) << run.Errors();
        for (const int pid : pids)
        {
            EXPECT_FALSE(Runs(pid)) << "still runs: " << pid;
            if (Runs(pid))
                ::kill(pid, SIGKILL);
        }
    }
}

TEST(RunWithXvfbTest, TheCommandGetsAWindowManagerAndAFailedStartIsNamed)
{
    const Case cases[] = {
        {"a window manager that ends at its first start",
         {{"openbox", "if [ ! -e HERE/tried ]; then : > HERE/tried\n"
                      "  echo 'openbox: zuerst keine Anzeige' >&2; exit 1; fi\n"
                      "exec REAL \"$@\"\n"}},
         true,
         {"the window manager (openbox) ended at its start", "zuerst keine Anzeige"},
         {"did not start"}},
        {"a server that reports its display before it takes clients",
         {{"Xvfb", "echo \"${1#:}\" >&3\nexec 3>/dev/null\nsleep 2\nexec REAL \"$@\"\n"}},
         true,
         {},
         {"ended at its start", "did not start"}},
        {"a window manager that never starts",
         {{"openbox", "echo 'openbox: kaputt' >&2\nexit 1\n"}},
         false,
         {"the window manager (openbox) did not start", "openbox: kaputt"},
         {"tray host"}},
        {"a tray host that never starts",
         {{"trayer", "echo 'trayer: kaputt' >&2\nexit 2\n"}},
         true,
         {"the tray host (trayer) did not start", "trayer: kaputt"},
         {"window manager"}},
    };
    const std::string root = std::getenv("DALVANO_ROOT");
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string folder = root + "/stand-ins-" + std::to_string(++number);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        for (const StandIn& standIn : c.standIns)
        {
            const std::string real = RealProgram(standIn.name);
            ASSERT_FALSE(real.empty()) << standIn.name;
            const std::string file = folder + "/" + standIn.name;
            std::ofstream(file) << "#!/bin/sh\n"
                                << Replaced(Replaced(standIn.body, "REAL", real), "HERE", folder);
            ASSERT_EQ(::chmod(file.c_str(), 0755), 0);
        }
        platform::test::ScopedEnv path("PATH", folder + ":" + std::getenv("PATH"));
        platform::test::ProgramRun run(folder + "/errors");
        // the command waits for what the script is to say first: it ends
        // the desktop's programs when it ends, a last report included
        std::vector<std::string> argv = {
            kScript, "sh", "-c", kAwaitThenAskForTheWindowManager, "sh", folder + "/errors"};
        argv.insert(argv.end(), c.said.begin(), c.said.end());
        ASSERT_TRUE(run.Start(argv));
        int code = -1;
        ASSERT_TRUE(run.WaitForEnd(60000, &code));
        const std::string errors = run.Errors();
        EXPECT_EQ(code == 0, c.windowManager) << errors;
        for (const std::string& text : c.said)
            EXPECT_NE(errors.find(text), std::string::npos) << "not said: " << text << "\n"
                                                            << errors;
        for (const std::string& text : c.notSaid)
            EXPECT_EQ(errors.find(text), std::string::npos) << "said: " << text << "\n" << errors;
    }
}
