/*
 * Checks how CDlgCostLogs merges a foreign cost log into the user's own. Most tests write an own
 * log and a source, call MergeCostLog and compare the resulting file byte for byte with the
 * expected records. They cover where a record is inserted, how duplicates and damaged input are
 * treated, and that a second import changes nothing. The last two tests run the merge against
 * other writers and against a kill signal, using real processes, because they are about the state
 * of the file on disk.
 */
#include "CostLogTestSupport.h"

#include "costs/CostLogReader.h"
#include "costs/DlgCostLogs.h"
#include "platform/testsupport/ForkedChild.h"

#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using costlog_test::CostLogTest;
using costlog_test::OldRecord;
using costlog_test::OldRecordText;
using costlog_test::Segment;

namespace
{
// A record in the current layout at a full hour in March 2005, one minute long at 1 ct. Equal
// arguments give equal bytes, which the tests rely on to build duplicates.
std::string Current(int day, int hour, const std::string& name = "Neu")
{
    std::string r = CCostLog::ComposeRecord(
        Segment(platform::MakeDate(2005, 3, day, hour, 0, 0), 60, 60, 1.0f, 0, 1, name));
    CCostLog::Scramble(r);
    return r;
}

// The counterpart in the old layout, scrambled or not. For the same time its text differs from
// that of Current, so the two never count as duplicates.
std::string Old(int day, int hour, const std::string& name = "Alt", bool scrambled = true)
{
    OldRecord r;
    r.start = "3/" + std::to_string(day) + "/2005 " + std::to_string(hour) + ":0:0";
    r.name = name;
    return OldRecordText(r, scrambled);
}

class CostLogMergeTest : public CostLogTest
{
  protected:
    void SetUp() override
    {
        // The base set-up goes first, so that the dialog gets the settings it leaves behind.
        // Dialog and m_log then work on the same log.
        CostLogTest::SetUp();
        m_dialog.SetSettings(m_settings.get());
        m_source = m_root.File("fremd/rechnung.log");
        ASSERT_TRUE(platform::MakeDirectories(m_root.File("fremd")));
    }
    void WriteSource(const std::string& bytes)
    {
        ASSERT_TRUE(platform::AtomicReplace(m_source, bytes));
    }

    CDlgCostLogs m_dialog;
    std::string m_source;
};
} // namespace

TEST_F(CostLogMergeTest, RecordsGoBeforeTheFirstThatDoesNotStartEarlier)
{
    // Each source record goes before the first own record that starts at the same time or later.
    // The own log is not sorted for this: with records at 12 and 8 o'clock, one of 10 o'clock
    // lands before the 12, since that is the first not earlier. Only records equal in every byte
    // are skipped, so "Anders" is kept beside another record of the same instant.
    const struct
    {
        const char* what;
        std::string own;
        std::string source;
        std::string merged;
    } cases[] = {
        {"between two", Current(7, 10) + Current(7, 12), Old(7, 11),
         Current(7, 10) + Old(7, 11) + Current(7, 12)},
        {"the same instant, another text: before it", Current(7, 10) + Current(7, 12), Old(7, 12),
         Current(7, 10) + Old(7, 12) + Current(7, 12)},
        {"later than all: appended", Current(7, 10), Old(8, 1) + Current(9, 1),
         Current(7, 10) + Old(8, 1) + Current(9, 1)},
        {"earlier than all: first", Current(7, 10), Old(6, 1, "Offen", false),
         Old(6, 1, "Offen", false) + Current(7, 10)},
        {"an own log out of order", Current(7, 12) + Current(7, 8), Old(7, 10),
         Old(7, 10) + Current(7, 12) + Current(7, 8)},
        {"exact duplicates are skipped", Current(7, 10) + Old(7, 11),
         Old(7, 11) + Current(7, 10) + Current(7, 10, "Anders"),
         Current(7, 10, "Anders") + Current(7, 10) + Old(7, 11)},
        {"one source's records of one instant keep their order", "",
         Current(7, 10, "Erster") + Current(7, 10, "Zweiter"),
         Current(7, 10, "Erster") + Current(7, 10, "Zweiter")},
        {"a source record broken off at its end is left out", Current(7, 10),
         Old(7, 11) + Old(7, 12).substr(0, 20), Current(7, 10) + Old(7, 11)},
        {"mixed layouts keep their fields", Old(7, 9) + Current(7, 11) + Old(7, 13, "O", false),
         Current(7, 10) + Old(7, 12, "P", false) + Old(7, 14),
         Old(7, 9) + Current(7, 10) + Current(7, 11) + Old(7, 12, "P", false) +
             Old(7, 13, "O", false) + Old(7, 14)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteLog(c.own);
        WriteSource(c.source);
        ASSERT_TRUE(m_dialog.MergeCostLog(m_source));
        EXPECT_EQ(ReadFile(LogPath()), c.merged);
    }
}

TEST_F(CostLogMergeTest, ImportingTwiceIsImportingOnce)
{
    const std::string own = Old(7, 9) + Current(7, 11) + Current(8, 11) + Old(9, 1, "O", false);
    const std::string source =
        Current(6, 1) + Old(7, 11) + Current(7, 11) + Old(8, 1, "P", false) + Current(10, 1);
    WriteLog(own);
    WriteSource(source);
    ASSERT_TRUE(m_dialog.MergeCostLog(m_source));
    const std::string once = ReadFile(LogPath());
    // Current(7, 11) stands in both logs and is kept once, hence its size is taken off.
    EXPECT_EQ(once.size(), own.size() + source.size() - Current(7, 11).size());
    ASSERT_TRUE(m_dialog.MergeCostLog(m_source));
    EXPECT_EQ(ReadFile(LogPath()), once);

    // a copy of the own log changes nothing
    WriteSource(once);
    int64_t before = 0;
    ASSERT_TRUE(platform::GetModificationTime(LogPath(), before));
    // The time is moved back by 100 so that a rewrite would show. Without this, a rewrite soon
    // after the last one could leave the same time stamp.
    ASSERT_TRUE(platform::SetModificationTime(LogPath(), before - 100));
    ASSERT_TRUE(m_dialog.MergeCostLog(m_source));
    EXPECT_EQ(ReadFile(LogPath()), once);
    int64_t after = 0;
    ASSERT_TRUE(platform::GetModificationTime(LogPath(), after));
    EXPECT_EQ(after, before - 100) << "not even rewritten";

    // the merged log sums as both did
    EXPECT_EQ(m_log.SumCosts(platform::MakeDate(2005, 3, 1), platform::MakeDate(2005, 3, 31)), 8);
}

TEST_F(CostLogMergeTest, ADamagedLogIsNeitherMergedIntoNorFrom)
{
    const std::string own = Current(7, 10);
    OldRecord badDate;
    badDate.start = "2/30/2005 1:0:0";
    OldRecord badCost;
    badCost.start = "3/7/2005 1:0:0";
    badCost.cost = "1,5";
    // The three kinds of damage are a date that does not exist, a cost with a comma, and a record
    // followed by 1000 stray characters. The last differs from a record merely broken off at the
    // end, which the merge leaves out without failing.
    const std::string damaged[] = {OldRecordText(badDate, true), OldRecordText(badCost, false),
                                   Old(7, 1) + std::string(1000, 'q')};
    for (const std::string& bad : damaged)
    {
        WriteLog(own);
        // The good record before the bad one must not get into the own log either: a source is
        // merged whole or not at all.
        WriteSource(Old(7, 11) + bad);
        EXPECT_FALSE(m_dialog.MergeCostLog(m_source));
        EXPECT_EQ(ReadFile(LogPath()), own);

        WriteLog(own + bad);
        WriteSource(Old(7, 11));
        EXPECT_FALSE(m_dialog.MergeCostLog(m_source));
        EXPECT_EQ(ReadFile(LogPath()), own + bad);
    }
    // A missing own log is refused and not created, whereas an empty one is merged into like any
    // other.
    platform::RemoveFile(LogPath());
    EXPECT_FALSE(m_dialog.MergeCostLog(m_source)) << "no own log";
    EXPECT_FALSE(platform::FileExists(LogPath()));
    WriteLog(own);
    EXPECT_FALSE(m_dialog.MergeCostLog(m_root.File("fremd/fehlt.log")));
}

// Records that the connection controller, another instance of the program
// or the dialer append while a merge runs are all in the merged log.
TEST_F(CostLogMergeTest, RecordsAppendedDuringMergesAreKept)
{
    constexpr int kAppends = 120;
    const auto appendAll = [](CCostLog& log, const std::string& name)
    {
        for (int i = 0; i < kAppends; ++i)
            if (!log.WriteEntry(Segment(platform::MakeDate(2005, 3, 1 + i % 28, i % 24, 30, 0), 60,
                                        60, 1.0f, 0, 1, name + std::to_string(i))))
                return false;
        return true;
    };
    WriteLog(Current(1, 0));
    // Set up before the thread starts. A forked process has only the thread that forked, so a lock
    // held by another thread at that moment would stay locked in it.
    platform::test::ForkedChild program(
        [&](int commands, int report)
        {
            // The child waits for one byte from the parent, so its appends begin when the merges
            // are about to start.
            char go = 0;
            if (::read(commands, &go, 1) != 1)
                return;
            CSettings settings;
            CCostLog log;
            log.SetSettings(&settings);
            const char done = appendAll(log, "Programm ") ? 'd' : 'f';
            (void)::write(report, &done, 1);
        });
    std::atomic<bool> appending{true};
    char programDone = 0;
    bool threadDone = false;
    std::thread controller(
        [&]
        {
            // The thread has settings and a log object of its own, as the child does, so the
            // writers share nothing but the file.
            CSettings settings;
            CCostLog log;
            log.SetSettings(&settings);
            threadDone = appendAll(log, "Faden ");
            // Waits for the child's report before appending is cleared, so the merges go on until
            // both writers are done.
            programDone = program.Receive();
            appending = false;
        });
    ASSERT_TRUE(program.Send('g'));
    int merges = 0;
    // At least six merges run even if the writers finish early.
    while (appending || merges < 6)
    {
        // each source holds a record that is new, so every merge replaces the log
        WriteSource(Old(1 + merges % 28, merges % 24, "Import " + std::to_string(merges)));
        const bool merged = m_dialog.MergeCostLog(m_source);
        EXPECT_TRUE(merged);
        if (!merged)
            break;
        ++merges;
    }
    // Both results are plain variables written by the thread, so they may be read only after the
    // join.
    controller.join();
    ASSERT_TRUE(threadDone);
    ASSERT_EQ(programDone, 'd');

    // A multiset, so that a record written twice is counted twice and not hidden.
    std::multiset<std::string> names;
    const std::string log = ReadFile(LogPath());
    CCostLogReader reader(log);
    CCostLogRecord record;
    CCostLogReader::Result result;
    while ((result = reader.Next(record)) == CCostLogReader::Result::Record)
        names.emplace(record.Get(CCostLogRecord::kName));
    // The loop also stops at an unreadable record. Ending with End shows that the whole log could
    // be read.
    EXPECT_EQ(result, CCostLogReader::Result::End);
    // One record from the start, 120 from each of the two writers and one from each merge.
    EXPECT_EQ(names.size(), 1u + 2 * kAppends + merges);
    for (int i = 0; i < kAppends; ++i)
    {
        EXPECT_EQ(names.count("Programm " + std::to_string(i)), 1u) << i;
        EXPECT_EQ(names.count("Faden " + std::to_string(i)), 1u) << i;
    }
    for (int i = 0; i < merges; ++i)
        EXPECT_EQ(names.count("Import " + std::to_string(i)), 1u) << i;
}

// A merge killed at any moment leaves the old log or the whole new one.
TEST_F(CostLogMergeTest, AKilledMergeNeverLeavesATornLog)
{
    std::string own;
    std::string source;
    for (int i = 0; i < 2000; ++i)
    {
        own += Current(1 + i % 28, i % 24, "Eigen" + std::to_string(i));
        source += Old(1 + i % 28, i % 24, "Fremd" + std::to_string(i));
    }
    WriteSource(source);
    WriteLog(own);
    // One undisturbed merge gives both the complete result to compare with and the time that the
    // kills are spread over.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_dialog.MergeCostLog(m_source));
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count();
    const std::string merged = ReadFile(LogPath());
    // If both were equal, the runs below could not tell an old log from a new one.
    ASSERT_NE(merged, own);
    // kills spread from before the merge starts to well after it ends; on a
    // loaded machine the child is slower than the timed merge, so the span
    // grows until a merge has been seen to finish
    long span = 2 * took + 1000;

    std::mt19937 random(19);
    int oldSeen = 0;
    int newSeen = 0;
    for (int run = 0; run < 30; ++run)
    {
        // Made anew for each run because span may have grown since the last.
        std::uniform_int_distribution<long> delay(0, span);
        WriteLog(own);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, so it does not go on with the test or run the parent's
        // clean-up a second time.
        if (pid == 0)
        {
            m_dialog.MergeCostLog(m_source);
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(delay(random)));
        ::kill(pid, SIGKILL);
        // The log is read only after the child is gone, so nothing can still be writing to it.
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::string now = ReadFile(LogPath());
        if (now == own)
        {
            ++oldSeen;
            // Grows by half while no finished merge has been seen, for example from 3000 to 4500
            // microseconds. After the first one the span stays, which keeps early kills likely
            // too.
            if (newSeen == 0)
                span += span / 2;
        }
        else if (now == merged)
            ++newSeen;
        else
            FAIL() << "torn log of " << now.size() << " bytes in run " << run;
    }
    EXPECT_EQ(oldSeen + newSeen, 30);
    // both outcomes happen, so the kills land before and after the rename
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
}
