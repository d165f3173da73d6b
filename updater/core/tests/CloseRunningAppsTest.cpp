#include "platform/base/ChildProcess.h"
#include "platform/base/Files.h"
#include "platform/sys/Process.h"
#include "platform/testsupport/TempRoot.h"
#include "updater/core/AppCloser.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/tests/UpdaterTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <thread>

namespace
{
// A stand-in program installed as `name` in the test's installation
// folder and started there; the main program's stand-in goes under the name
// the installation gives the main program.
class StandIn
{
  public:
    StandIn(const std::string& folder, const std::string& name, std::vector<std::string> args)
        : m_log(platform::JoinPath(folder, name + ".log"))
    {
        const std::string program = platform::JoinPath(folder, name);
        if (!platform::CopyFile(UPDATER_STANDIN, program) || ::chmod(program.c_str(), 0755) != 0)
            return;
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(m_log);
        if (!platform::ChildProcess::Start(argv, folder, &m_pid))
            m_pid = 0;
        else
            WaitFor("started");
    }
    ~StandIn()
    {
        if (m_pid > 0 && platform::Process::IsRunning(m_pid))
        {
            (void)platform::Process::Terminate(m_pid);
            (void)platform::Process::WaitForExit(m_pid, 5000);
        }
    }
    int Pid() const { return m_pid; }
    bool Logged(const std::string& line) const
    {
        std::string text;
        return platform::ReadWholeFile(m_log, text) && text.find(line) != std::string::npos;
    }
    bool WaitFor(const std::string& line) const
    {
        for (int i = 0; i < 500; ++i)
        {
            if (Logged(line))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool Ended() const
    {
        return platform::Process::WaitForExit(m_pid, 5000) == platform::ExitWait::Exited;
    }

  private:
    std::string m_log;
    int m_pid = 0;
};

class CloseRunningApps : public testing::Test
{
  protected:
    void SetUp() override
    {
        m_folder = m_root.File("inst");
        ASSERT_TRUE(platform::MakeDirectories(m_folder));
    }

    CUpdateModule& Add(const std::string& id, bool runCond = false)
    {
        CUpdateModule module;
        module.m_strId = id;
        module.m_strPath = m_folder;
        module.m_bRunCond = runCond;
        m_modules.Add(module);
        m_work.Add(module);
        return m_modules[m_modules.GetSize() - 1];
    }

    // The run's only module, in both lists.
    CUpdateModule& Only(const std::string& id, bool runCond = false)
    {
        m_modules.RemoveAll();
        m_work.RemoveAll();
        return Add(id, runCond);
    }

    // Closes where no program is to be put to the user: a question fails
    // the test and is answered with Cancel.
    int CloseWithoutQuestion()
    {
        return Close(
            [](const std::string& text)
            {
                ADD_FAILURE() << "asked: " << text;
                return false;
            });
    }

    int Close(CAppCloser::Question question = {})
    {
        CAppCloser closer(m_app, m_modules, m_work, false);
        // the passes as they are, only quicker
        closer.m_nFirstWaitMs = 50;
        closer.m_nPassWaitMs = 20;
        closer.m_nKillWaitMs = 100;
        closer.SetQuestion(std::move(question));
        return closer.CloseRunningApps();
    }

    bool Logged(const std::string& part) const { return updater_test::Logged(m_app, part); }

    platform::test::TempRoot m_root;
    std::string m_folder;
    CUpdaterApp m_app;
    CModuleList m_modules;
    CModuleList m_work;
};
} // namespace

// A list names the product's files by their Windows names, as the maker's
// server does, or by the files they are installed as: either is the file.
constexpr const char* kMainProgramNames[] = {"Dalvano.exe", "Dalvano"};

TEST_F(CloseRunningApps, TheMainProgramEndsOnItsEndNowRequest)
{
    for (const char* id : kMainProgramNames)
    {
        SCOPED_TRACE(id);
        Only(id, true);
        StandIn main(m_folder, "Dalvano", {"window"});
        ASSERT_GT(main.Pid(), 0);
        EXPECT_EQ(CloseWithoutQuestion(), 1);
        EXPECT_TRUE(main.Ended());
        EXPECT_TRUE(main.Logged("end exit")) << "asked through its window with the end-now request";
        EXPECT_EQ(m_modules[0].m_bRun, 1) << "it was running, so it is started again";
        EXPECT_FALSE(Logged("KillProcess: " + std::to_string(main.Pid())));
    }
}

TEST_F(CloseRunningApps, AMainProgramThatIgnoresEveryRequestIsKilledAtLast)
{
    for (const char* id : kMainProgramNames)
    {
        SCOPED_TRACE(id);
        Only(id);
        StandIn main(m_folder, "Dalvano", {"ignore"});
        ASSERT_GT(main.Pid(), 0);
        // no other program is listed, so nothing is asked
        EXPECT_EQ(CloseWithoutQuestion(), 1);
        EXPECT_TRUE(main.Ended());
        // without a window it was not asked; only the last passes sent the end request
        EXPECT_TRUE(main.Logged("term"));
        EXPECT_FALSE(main.Logged("end"));
        EXPECT_TRUE(Logged("KillProcess: " + std::to_string(main.Pid())));
        EXPECT_EQ(m_modules[0].m_bRun, 0);
    }
}

TEST_F(CloseRunningApps, AHungMainProgramIsNotWaitedForOverAndOverAndIsKilledAtLast)
{
    const struct
    {
        const char* what;
        const char* mode;
        bool stop;
        int waited;        // requests it was waited for
        const char* later; // what the later passes do
    } cases[] = {
        // its window is there, but its loop handles nothing
        {"its loop hangs", "hang", false, 1, ": posted"},
        // its windows cannot even be listed
        {"it is stopped", "window", true, 0, ": stopped, not asked"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Only("Dalvano", true);
        StandIn main(m_folder, "Dalvano", {c.mode});
        ASSERT_GT(main.Pid(), 0);
        if (c.stop)
        {
            ASSERT_EQ(::kill(main.Pid(), SIGSTOP), 0);
        }
        EXPECT_EQ(Close(), 1);
        EXPECT_TRUE(main.Ended());
        EXPECT_TRUE(Logged("KillProcess: " + std::to_string(main.Pid())));
        int waited = 0, later = 0;
        const std::string sent = "SendCloseToProcess(PID: " + std::to_string(main.Pid()) + ")";
        for (const std::string& line : m_app.GetLogLines())
        {
            if (line.size() >= sent.size() &&
                line.compare(line.size() - sent.size(), sent.size(), sent) == 0)
                ++waited;
            if (line.find(sent + c.later) != std::string::npos)
                ++later;
        }
        EXPECT_EQ(waited, c.waited);
        EXPECT_GE(later, 10) << "the later passes";
        EXPECT_EQ(m_modules[0].m_bRun, 1) << "it was running, so it is started again";
    }
}

TEST_F(CloseRunningApps, TheDialUpLibraryIsInUseExactlyWhileTheMainProgramRuns)
{
    for (const char* id : {"Ravik.dll", "libRavik.so"})
    {
        SCOPED_TRACE(id);
        Only(id, true);
        // a program of another name from the folder is not the main program
        StandIn other(m_folder, "dalvano", {"window"});
        ASSERT_GT(other.Pid(), 0);
        EXPECT_EQ(Close(), 1);
        EXPECT_EQ(m_modules[0].m_bRun, 0) << "not in use";
        EXPECT_FALSE(other.Logged("end"));

        // the main program takes its time to end: the passes wait for it,
        // so that even the silent run finds the library free
        StandIn main(m_folder, "Dalvano", {"linger"});
        ASSERT_GT(main.Pid(), 0);
        EXPECT_EQ(Close(), 1);
        EXPECT_TRUE(main.Ended());
        EXPECT_TRUE(main.Logged("end exit")) << "its holder is the main program, asked to end now";
        EXPECT_EQ(m_modules[0].m_bRun, 1);
        EXPECT_FALSE(other.Logged("end"));
    }
}

TEST_F(CloseRunningApps, TheRunningUpdaterIsNeverInUseWhicheverNameTheListUses)
{
    StandIn updater(m_folder, "TolviUpd", {"window"});
    ASSERT_GT(updater.Pid(), 0);
    for (const char* id : {"TolviUpd.exe", "TolviUpd"})
    {
        SCOPED_TRACE(id);
        Only(id, true);
        m_app.FindModulesInUse(m_modules, nullptr);
        EXPECT_EQ(m_modules[0].m_nPid, 0);
        EXPECT_EQ(m_modules[0].m_bDllInUse, 0);
    }
    EXPECT_FALSE(updater.Logged("end"));
}

TEST_F(CloseRunningApps, AProgramThatHoldsALibraryIsPutToTheUserOrInSilenceCancels)
{
    ASSERT_TRUE(platform::AtomicReplace(platform::JoinPath(m_folder, "lib.dll"), "code"));
    Add("lib.dll");
    StandIn holder(m_folder, "holder", {"hold", platform::JoinPath(m_folder, "lib.dll")});
    ASSERT_GT(holder.Pid(), 0);

    std::vector<std::string> texts;
    EXPECT_EQ(Close(
                  [&](const std::string& text)
                  {
                      texts.push_back(text);
                      return texts.size() < 2; // Retry once, then Cancel
                  }),
              2);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("\r\n\r\nholder"), std::string::npos) << texts[0];
    EXPECT_EQ(m_work[0].m_bDllInUse, 1);
    EXPECT_EQ(Close(), 2) << "silent: a held file keeps the run from going on";
    EXPECT_TRUE(Logged("Files of the update are still in use."));
    EXPECT_FALSE(holder.Logged("end")) << "a library's holder is not sent anything";

    (void)platform::Process::RequestEnd(holder.Pid());
    ASSERT_TRUE(holder.Ended());
    EXPECT_EQ(Close(), 1);
    EXPECT_EQ(m_work[0].m_bDllInUse, 0);
}
