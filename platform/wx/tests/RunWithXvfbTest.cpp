// The test display's script gives its command a window manager also when a
// program of the desktop starts badly, and says which one did not start.
// Stand-ins that fail as seen on a loaded machine come first in PATH.
#include "platform/testsupport/ScopedEnv.h"
#include "platform/wx/tests/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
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

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
} // namespace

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
        ASSERT_TRUE(run.Start(
            {kScript, "sh", "-c", "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"}));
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
