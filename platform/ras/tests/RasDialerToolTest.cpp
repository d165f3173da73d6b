/*
 * Runs the dialer's command line tool through RunTool and checks its exit status, its output and
 * what it leaves in the shared phonebook, settings and journal. The outcome is mostly read back
 * past the tool, through the service's calls or a RasStateStore, so a wrong message and a wrong
 * state show up apart from each other. A RasStateStore opened for writing keeps the state locked
 * as long as it lives, and one test uses this to line up two tools.
 */
#include "RasTestSupport.h"

#include "platform/base/Files.h"
#include "platform/ras/RasJournal.h"
#include "platform/ras/RasRecordCodec.h"
#include "platform/ras/RasState.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace rastest;

namespace
{
class RasDialerToolTest : public RasFixture
{
};

std::vector<std::string> EntryNames()
{
    std::vector<std::string> names;
    for (const DvRasEntryName& e : platform::RasControl::Entries())
        names.push_back(e.name);
    return names;
}

TEST_F(RasDialerToolTest, OfTwoCreatesOfOneNameAtOnceOneFails)
{
    int results[2] = {-1, -1};
    std::vector<std::thread> tools;
    {
        // Both tools start while the state is locked, then go on together.
        platform::RasStateStore held(platform::RasStateStore::Mode::Write);
        // Each thread writes to its own array element through the reference, so the results need
        // no lock as long as they are read only after the joins.
        for (int& result : results)
            tools.emplace_back([&result] { result = RunTool({"create", "Doppelt", "0192658"}); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // The joins have to stand after the block: the tools wait for the lock that held gives back at
    // its end, so joining inside it would never finish.
    for (std::thread& t : tools)
        t.join();
    // Which tool gets the lock first is left open, so the results are sorted: the 0 of the winner
    // comes before the 183 of the other.
    std::sort(std::begin(results), std::end(results));
    EXPECT_EQ(0, results[0]);
    EXPECT_EQ(183, results[1]); // "Ein Eintrag mit diesem Namen existiert bereits."
    EXPECT_EQ(std::vector<std::string>{"Doppelt"}, EntryNames());
}

TEST_F(RasDialerToolTest, ArgumentsThatWouldBeCutOrMisreadGiveTheUsage)
{
    std::string out;
    // This entry and the timings 5 and 20 are the state that the refused calls must leave alone;
    // both are compared again after the loop.
    ASSERT_EQ(0, RunTool({"create", "Anbieter", "0192658"}, &out)) << out;
    ASSERT_EQ(0, RunTool({"timing", "5", "20"}, &out)) << out;
    const std::string tooLongPath = "/" + std::string(DVRAS_MAX_PATH, 'p');
    // As a 32-bit value 4294967296 would wrap to 0 and -1 to 4294967295. A parser that stops at
    // the first character that is no digit would take "5x" as 5 and "1e3" as 1.
    const std::vector<std::vector<std::string>> refused = {
        {"create", "Neu", std::string(DVRAS_MAX_PHONE_NUMBER + 1, '1')},
        {"create", "Neu", "1", "--area", std::string(DVRAS_MAX_AREA_CODE + 1, '3')},
        {"create", "Neu", "1", "--custom-dial", tooLongPath},
        {"create", "Neu", "1", "--autodial", tooLongPath},
        {"create", "Neu", "1", "--autodial-function", std::string(DVRAS_MAX_PATH + 1, 'f')},
        {"create", "Neu", "1", "--user", std::string(DVRAS_MAX_USER_NAME + 1, 'u')},
        {"create", "\xff\xfe", "1"}, // no UTF-8
        {"create", "\xce\xa9", "1"}, // no Windows-1252 form
        {"delete", "\xfe\xfe"},      // would become the name "??"
        {"hangup", "4294967297"},    // would be connection 1
        {"drop", "4294967296"},
        {"hangup", "0"},
        {"timing", "4294967296", "20"},
        {"timing", "5", "-1"},
        {"timing", "5x", "20"},
        {"dial", "Anbieter", "--timeout", "5x"},
        {"dial", "Anbieter", "--timeout", "1e3"},
        {"dial", "Anbieter", "--timeout", "0"},
    };
    for (const auto& args : refused)
    {
        EXPECT_EQ(2, RunTool(args, &out)) << args[0] << " " << args[1];
        EXPECT_NE(std::string::npos, out.find("Aufruf:")) << out;
    }
    ASSERT_EQ(0, RunTool({"create", "??", "1"}, &out)) << out;
    EXPECT_EQ(2, RunTool({"delete", "\xfe\xfe"}, &out));
    EXPECT_EQ((std::vector<std::string>{"Anbieter", "??"}), EntryNames());
    {
        platform::RasStateStore store(platform::RasStateStore::Mode::Read);
        EXPECT_EQ(5u, store.State().settings.stepMs);
        EXPECT_EQ(20u, store.State().settings.disconnectDelayMs);
    }

    // What fits its field is taken whole.
    const std::string number(DVRAS_MAX_PHONE_NUMBER, '1'), area(DVRAS_MAX_AREA_CODE, '3');
    // The slash counts too: 1 + (DVRAS_MAX_PATH - 1) characters are exactly the limit, one fewer
    // than tooLongPath.
    const std::string path = "/" + std::string(DVRAS_MAX_PATH - 1, 'p');
    ASSERT_EQ(0, RunTool({"create", "Lang", number, "--area", area, "--custom-dial", path}, &out))
        << out;
    DvRasEntry e{};
    e.size = DVRAS_SIZE_ENTRY;
    uint32_t bytes = sizeof e;
    ASSERT_EQ(0u, dvras_GetEntryProperties("Lang", &e, &bytes));
    EXPECT_EQ(number, e.localNumber);
    EXPECT_EQ(area, e.areaCode);
    EXPECT_EQ(path, e.customDialDll);
}

TEST_F(RasDialerToolTest, EntriesShowTheLibrariesAsPathsOfThisSystem)
{
    // an entry written with the Windows separator, as earlier versions stored it
    std::string out;
    ASSERT_EQ(0, RunTool({"create", "Alt", "0192658", "--custom-dial", "/opt/dalvano\\libRavik.so",
                          "--autodial", "/opt/dalvano\\libRavik.so"},
                         &out))
        << out;
    ASSERT_EQ(0, RunTool({"entries"}, &out)) << out;
    EXPECT_NE(out.find("Custom-Dial: /opt/dalvano/libRavik.so"), std::string::npos) << out;
    EXPECT_NE(out.find("AutoDial: /opt/dalvano/libRavik.so"), std::string::npos) << out;
    EXPECT_EQ(out.find('\\'), std::string::npos) << out;
}

TEST_F(RasDialerToolTest, TheJournalKeepsItsNewestCallsWithinItsLimit)
{
    std::string old;
    int last = 0;
    // Fills 1.5 MiB, more than the 1 MiB checked below. The loop leaves last one past the highest
    // number written.
    for (; old.size() < (3u << 20) / 2; ++last)
        old += platform::RasRecordCodec::Line({{"op", "alt"}, {"number", std::to_string(last)}});
    ASSERT_TRUE(platform::MakeDirectories(m_root.File("ras")));
    ASSERT_TRUE(platform::AtomicReplace(m_root.File("ras/journal"), old, 0600));
    ASSERT_EQ(0u, MakeEntry("Anbieter", "0192658"));
    EXPECT_LE(platform::FileSize(m_root.File("ras/journal")), 1 << 20);
    const auto records = platform::RasJournal::Read();
    ASSERT_GT(records.size(), 1000u);
    EXPECT_EQ("alt", records.front().operation); // a whole line
    EXPECT_EQ("setentry", records.back().operation);
    EXPECT_EQ(std::to_string(last - 1), records[records.size() - 2].number);
    const int first = std::stoi(records.front().number);
    // The old records that are left must run without a gap from first to last - 1. With last =
    // 30000 and first = 10000 these are 20000 records, and the one "setentry" makes 20001.
    EXPECT_EQ(records.size() - 1, static_cast<size_t>(last - first));
}
} // namespace
