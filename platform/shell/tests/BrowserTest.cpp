/*
 * Checks how help pages, web addresses and local files reach xdg-open without starting a real
 * browser. The fixture puts a script of that name first on PATH; the code under test starts it,
 * the script writes its arguments to a file in the temporary root, and Arguments() waits for that
 * file, splits it and deletes it. A test therefore calls an opener first and Arguments() after it.
 * PATH belongs to the whole process, so TearDown puts the old value back.
 */
#include "platform/shell/Browser.h"

#include "platform/base/ChildProcess.h"
#include "platform/base/Files.h"
#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace platform;

namespace
{
// A stand-in xdg-open first on PATH that writes its arguments, each ended by
// a zero byte, to a file.
class BrowserTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        const std::string bin = m_root.File("bin");
        ASSERT_TRUE(MakeDirectories(bin));
        m_log = m_root.File("xdg-open.args");
        // printf repeats its format for each argument, so blanks inside an argument do not split
        // it. The output goes to a .part file that mv then renames, so a reader that finds the log
        // finds it complete.
        const std::string script = "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + m_log +
                                   ".part' && mv '" + m_log + ".part' '" + m_log + "'\n";
        ASSERT_TRUE(AtomicReplace(JoinPath(bin, "xdg-open"), script, 0755));
        const char* path = std::getenv("PATH");
        m_savedPath = path ? path : "";
        // The old PATH stays behind the new folder because the script still has to find mv.
        setenv("PATH", (bin + ":" + m_savedPath).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", m_savedPath.c_str(), 1); }

    // The arguments xdg-open was started with; empty when it did not run.
    std::vector<std::string> Arguments(bool expectRun = true)
    {
        std::string data;
        // The script runs in a process of its own, so its file may appear late: up to 2000 tries 5
        // ms apart (about 10 seconds) when a start is expected, 20 tries (about 100 ms) when none
        // is.
        for (int i = 0; i < (expectRun ? 2000 : 20) && !ReadWholeFile(m_log, data); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Without this the next call would return the arguments of the earlier start.
        RemoveFile(m_log);
        std::vector<std::string> args;
        size_t start = 0;
        for (size_t end; (end = data.find('\0', start)) != std::string::npos; start = end + 1)
            args.push_back(data.substr(start, end - start));
        return args;
    }

    test::TempRoot m_root;
    std::string m_log;
    std::string m_savedPath;
};
} // namespace

TEST_F(BrowserTest, AHelpTopicGivesTheOpenersProcess)
{
    const std::string help = m_root.File("help");
    ASSERT_TRUE(MakeDirectories(help));
    ASSERT_TRUE(AtomicReplace(JoinPath(help, "1000.html"), "<p>Hilfe</p>"));
    // what xdg-open does when it finds no browser that starts
    ASSERT_TRUE(
        AtomicReplace(JoinPath(m_root.File("bin"), "xdg-open"), "#!/bin/sh\nexit 4\n", 0755));
    const int pid = StartHelpTopic(help, 1000);
    ASSERT_GT(pid, 0);
    int code = 0;
    // The script's exit code 4 comes back only if the returned id is that of the process xdg-open
    // runs in.
    EXPECT_EQ(ChildProcess::WaitFor(pid, 10000, &code), ChildProcess::State::Ended);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(StartHelpTopic(m_root.File("fehlt"), 1000), 0) << "no page";
    // That folder is not created, so the search finds no xdg-open.
    setenv("PATH", m_root.File("leer").c_str(), 1);
    EXPECT_EQ(StartHelpTopic(help, 1000), 0) << "no xdg-open at all";
}

TEST_F(BrowserTest, OnlyWebAddressesAreOpened)
{
    // Besides other schemes the list holds near misses: a single slash, an empty host, a blank or
    // line break inside, and a character ahead of the scheme.
    const char* refused[] = {
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://ftp.korvx.example/tarif.dat",
        "",
        "http:/www.korvx.example",
        "https://",
        "https:///path",
        "https://www.korvx.example/a b",
        "https://www.korvx.example/\n--help",
        "-https://www.korvx.example",
        " https://www.korvx.example",
        "mailto:info@korvx.example",
    };
    for (const char* url : refused)
        EXPECT_FALSE(OpenWebAddress(url)) << url;
    EXPECT_TRUE(Arguments(false).empty()) << "xdg-open was never started";
}

TEST_F(BrowserTest, TheAddressReachesXdgOpenWhole)
{
    // The second address has an upper-case scheme and characters a shell would act on; it arrives
    // unchanged only if no shell parses it on the way.
    const std::string urls[] = {
        "https://www.korvx.example/online/?rv_uname=anna&c_crypt=ab%3D%3D&acc_id=124",
        "HTTP://Www.Korvx.Example/?version=3.0&time=123456789012345;$(id)`id`'\"|&",
    };
    for (const std::string& url : urls)
    {
        ASSERT_TRUE(OpenWebAddress(url)) << url;
        EXPECT_EQ(Arguments(), std::vector<std::string>{url});
    }
}

TEST_F(BrowserTest, ALocalFileIsOpenedByItsFullPath)
{
    const std::string dir = m_root.File("Programme/Korvex Dalvano");
    ASSERT_TRUE(MakeDirectories(dir));
    const std::string bill = JoinPath(dir, "rechnung $(id).html");
    ASSERT_TRUE(AtomicReplace(bill, "<html></html>"));
    ASSERT_TRUE(OpenLocalFile(bill));
    EXPECT_EQ(Arguments(), std::vector<std::string>{bill});

    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    // The result is checked only after the old folder is back; an ASSERT failing earlier would
    // leave later tests in the temporary root.
    const bool relative = OpenLocalFile("rechnung $(id).html");
    ASSERT_EQ(::chdir(cwd), 0);
    ASSERT_TRUE(relative);
    EXPECT_EQ(Arguments(), std::vector<std::string>{bill}) << "a relative path is made full";

    EXPECT_FALSE(OpenLocalFile(JoinPath(dir, "missing.html")));
    EXPECT_FALSE(OpenLocalFile(dir)) << "a folder is no file";
    EXPECT_FALSE(OpenLocalFile(""));
    EXPECT_TRUE(Arguments(false).empty());
}

TEST_F(BrowserTest, AHelpTopicWithoutAPageOpensTheContents)
{
    const std::string help = m_root.File("inst/help");
    ASSERT_TRUE(MakeDirectories(help));
    EXPECT_EQ(HelpPagePath(help, 1000), "") << "no pages at all";
    EXPECT_FALSE(OpenHelpTopic(help, 1000));
    ASSERT_TRUE(AtomicReplace(JoinPath(help, "index.html"), "Inhalt"));
    ASSERT_TRUE(AtomicReplace(JoinPath(help, "3300.html"), "Benutzerdefinierte Rechnung"));

    ASSERT_TRUE(OpenHelpTopic(help, 3300));
    EXPECT_EQ(Arguments(), std::vector<std::string>{JoinPath(help, "3300.html")});
    ASSERT_TRUE(OpenHelpTopic(help, 4711));
    EXPECT_EQ(Arguments(), std::vector<std::string>{JoinPath(help, "index.html")});
    EXPECT_EQ(HelpPagePath(help, 0), JoinPath(help, "index.html"));
    EXPECT_EQ(HelpPagePath(help, -3300), JoinPath(help, "index.html"));
}
