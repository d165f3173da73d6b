/*
 * Checks the updater's log, which collects formatted lines in memory and writes them to a file on
 * request, and the table of texts in three languages. The log tests run on a fixed clock, so whole
 * lines can be compared. Saving is tested against a killed writer and a locked file, each played
 * by a forked child, because neither can be shown within one process. The text tests set the
 * language in the registry and look up numbers through the app or directly in the table.
 */
#include "platform/base/DateTime.h"
#include "platform/base/FakeClock.h"
#include "platform/base/Files.h"
#include "platform/registry/Registry.h"
#include "platform/testsupport/TempRoot.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UpdaterStrings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::RegRoot;

namespace
{
// The clock stands at 09:05:07,042 until a test moves it. It is declared before the app, so it is
// already in place when the app is constructed.
class UpdaterLog : public testing::Test
{
  protected:
    platform::test::TempRoot m_root;
    platform::FakeClock m_clock{platform::MakeDate(2026, 12, 15, 9, 5, 7, 42)};
    CUpdaterApp m_app;
};
} // namespace

TEST_F(UpdaterLog, LinesCarryTimeTagAndLevel)
{
    struct Case
    {
        uint32_t level;
        const char* line;
    };
    const Case cases[] = {
        {LOG_ERROR, "09:05:07,042 [TolviUpd] ERR! text 7"},
        {LOG_WARNING, "09:05:07,042 [TolviUpd] WARN text 7"},
        {LOG_INFO1, "09:05:07,042 [TolviUpd] INF1 text 7"},
        {LOG_INFO2, "09:05:07,042 [TolviUpd] INF2 text 7"},
        {LOG_INFO3, "09:05:07,042 [TolviUpd] INF3 text 7"},
        {LOG_ENTRY, "09:05:07,042 [TolviUpd] IN   text 7"},
        {LOG_EXIT, "09:05:07,042 [TolviUpd] OUT  text 7"},
        // progress matches no row; bits outside the mask do not count
        {LOG_PROGRESS, "09:05:07,042 [TolviUpd] text 7"},
        {LOG_ERROR | 0x100, "09:05:07,042 [TolviUpd] ERR! text 7"},
        {0, "09:05:07,042 [TolviUpd] text 7"},
    };
    for (const Case& c : cases)
        m_app.LogMessage(c.level, "text %d", 7);
    const std::vector<std::string> lines = m_app.GetLogLines();
    // Stops the test on a mismatch, because the loop below uses the line's index for the table of
    // cases as well.
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], cases[i].line) << i;
}

// The prefix takes 24 characters, 13 for the time with its space and 11 for the tag. A line cut at
// 512 therefore keeps 488 of the 600 x's. The percent sign is replaced after formatting, so it
// also goes when it comes from an argument. Line feeds are dropped at the end of a message but
// kept inside it.
TEST_F(UpdaterLog, LongLinesAreCutPercentBecomesUnderscoreAndLineFeedsGo)
{
    m_app.LogMessage(LOG_PROGRESS, "%s", std::string(600, 'x').c_str());
    m_app.LogMessage(LOG_ERROR, "100%% of %s", "50%");
    m_app.LogMessage(LOG_PROGRESS, "ends in breaks\n\n");
    m_app.LogMessage(LOG_PROGRESS, "a\r\nb");
    const std::vector<std::string> lines = m_app.GetLogLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].size(), 512u);
    EXPECT_EQ(lines[0], "09:05:07,042 [TolviUpd] " + std::string(512 - 24, 'x'));
    EXPECT_EQ(lines[1], "09:05:07,042 [TolviUpd] ERR! 100_ of 50_");
    EXPECT_EQ(lines[2], "09:05:07,042 [TolviUpd] ends in breaks");
    EXPECT_EQ(lines[3], "09:05:07,042 [TolviUpd] a\r\nb");
}

TEST_F(UpdaterLog, SaveLogFileWritesEveryLineAndReplacesTheFile)
{
    const std::string path = m_root.File("run.log");
    ASSERT_TRUE(platform::AtomicReplace(path, "old content that is longer than the log\n"));
    m_app.LogMessage(LOG_PROGRESS, "one");
    // 1001 ms take 07,042 to 08,043. The first line must keep its earlier time, so the stamp is
    // taken when a line is logged and not when the file is saved.
    m_clock.AdvanceMs(1001);
    m_app.LogMessage(LOG_ERROR, "two");
    ASSERT_TRUE(m_app.SaveLogFile(path));
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(path, text));
    EXPECT_EQ(text, "09:05:07,042 [TolviUpd] one\n09:05:08,043 [TolviUpd] ERR! two\n");
    // Saving does not create missing folders; it reports failure.
    EXPECT_FALSE(m_app.SaveLogFile(m_root.File("missing/dir/run.log")));
}

TEST_F(UpdaterLog, SaveLogFileKilledWhileWritingLeavesTheOldLog)
{
    const std::string path = m_root.File("run.log");
    ASSERT_TRUE(platform::AtomicReplace(path, "old log\n"));
    // The lines take 42 or 43 bytes each with their breaks, 850 in all, so the write must run into
    // the child's limit of 64 bytes.
    for (int i = 0; i < 20; ++i)
        m_app.LogMessage(LOG_PROGRESS, "step %d of the run", i);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // the system ends the process in the middle of its write, as a kill would
        const rlimit noCore{0, 0};
        // A write beyond the file size limit raises SIGXFSZ, whose default action ends the
        // process. If the save returned instead, the child would exit normally and WIFSIGNALED in
        // the parent would fail.
        const rlimit small{64, 64};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &small);
        m_app.SaveLogFile(path);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(path, text));
    EXPECT_EQ(text, "old log\n");
    // Whatever the killed writer left behind must not stand in the way of the next save.
    ASSERT_TRUE(m_app.SaveLogFile(path));
    ASSERT_TRUE(platform::ReadWholeFile(path, text));
    EXPECT_EQ(text.rfind("09:05:07,042 [TolviUpd] step 0 of the run\n", 0), 0u) << text;
}

// The lock is taken in a child because lockf locks do not conflict within one process. One pipe
// tells the parent that the lock is held, the other tells the child that it may end.
TEST_F(UpdaterLog, SaveLogFileLeavesAFileAnotherProcessHolds)
{
    const std::string path = m_root.File("held.log");
    ASSERT_TRUE(platform::AtomicReplace(path, "kept\n"));
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const int fd = ::open(path.c_str(), O_WRONLY);
        const char c = fd >= 0 && ::lockf(fd, F_LOCK, 0) == 0 ? 'k' : 'f';
        (void)!::write(ready[1], &c, 1);
        // holds the lock until the parent is through, at most a few seconds
        pollfd p{done[0], POLLIN, 0};
        ::poll(&p, 1, 5000);
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has tried to take the lock, so the save below cannot run too early.
    // An 'f' means that opening or locking failed, and the test stops.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'k');
    m_app.LogMessage(LOG_PROGRESS, "one");
    EXPECT_FALSE(m_app.SaveLogFile(path));
    (void)!::write(done[1], &c, 1);
    // The lock ends with the child, so the parent has to wait for its exit before the last save
    // can succeed.
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(path, text));
    EXPECT_EQ(text, "kept\n");
    // once free, the file is written
    EXPECT_TRUE(m_app.SaveLogFile(path));
}

TEST_F(UpdaterLog, LanguageIdPicksTheTextOffset)
{
    struct Case
    {
        bool write;
        uint32_t localId;
        uint16_t language;
        const char* text1022;
    };
    // The first row writes no value and expects German, so it must stay first: the value written
    // by a later row remains in the registry. The language is the low ten bits of the id, so
    // 0x10407 gives 7 and 0x40C gives 12. 0x13 has no texts of its own and gets the English ones.
    const Case cases[] = {
        {false, 0, 7,
         "Sind Sie sicher, dass Sie den Dalvano entfernen m\xF6"
         "chten?"},
        {true, 0x10407, 7,
         "Sind Sie sicher, dass Sie den Dalvano entfernen m\xF6"
         "chten?"},
        {true, 0x40C, 12, "\xCAtes-vous s\xFBr de vouloir supprimer Dalvano ?"},
        {true, 0x409, 9, "Are you sure you want to remove Dalvano?"},
        {true, 0x413, 0x13, "Are you sure you want to remove Dalvano?"},
    };
    for (const Case& c : cases)
    {
        if (c.write)
        {
            ASSERT_EQ(platform::Registry::WriteNumber(RegRoot::CurrentUser,
                                                      "Software\\KORVX\\Dalvano\\Settings",
                                                      "LocalID", c.localId),
                      platform::RegResult::Success);
        }
        // Cleared so that a language left by the previous row cannot pass for one that was just
        // read.
        m_app.m_nLanguage = 0;
        m_app.ReadLanguageId();
        EXPECT_EQ(m_app.m_nLanguage, c.language) << std::hex << c.localId;
        EXPECT_EQ(m_app.LoadLangString(1022), c.text1022) << std::hex << c.localId;
        // the same status text in every language; a missing number is empty
        EXPECT_EQ(m_app.LoadLangString(2027), "Alle Dalvano Prozesse werden jetzt beendet.");
        EXPECT_EQ(m_app.LoadLangString(1004), "");
    }
}

TEST(UpdaterStrings, TableIsConvertedToWindows1252WithLineBreaks)
{
    EXPECT_EQ(LoadUpdaterString(1500),
              "Ihr Dalvano ist nicht aktuell, soll ein Update durchgef\xFChrt werden?\n"
              "Dazu mu\xDF Ihr Dalvano kurzfristig beendet werden.");
    EXPECT_EQ(LoadUpdaterString(1526), "Installationshinweis");
    EXPECT_EQ(LoadUpdaterString(2021), "Korvex Dalvano AutoUpdater");
    // every German text has its English and French twin
    for (unsigned id = 1000; id <= 1026; ++id)
    {
        const bool german = !LoadUpdaterString(id + 500).empty();
        EXPECT_EQ(!LoadUpdaterString(id).empty(), german) << id;
        // 1021 + 1000 is 2021, which holds the updater's title and not a French twin.
        if (id != 1021)
        {
            EXPECT_EQ(!LoadUpdaterString(id + 1000).empty(), german) << id;
        }
    }
}
