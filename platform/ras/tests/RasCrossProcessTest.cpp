/*
 * Runs the dialer tool as a separate process and checks that it and the test process see the same
 * entries, lines, service switch and journal. Lines are dialled on one side and listed or hung up
 * on the other, so what is tested is the state kept under the test's root folder, not the memory
 * of one process. RunTool gives the tool's exit code and its output; a zero exit code means
 * success.
 */
#include "RasTestSupport.h"

#include "platform/base/Files.h"
#include "platform/ras/RasJournal.h"
#include "platform/testsupport/ScopedEnv.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

using namespace rastest;

namespace
{
class RasCrossProcessTest : public RasFixture
{
};

// The calls that the test's custom-dial library received, as it logged them, with tabs between the
// fields.
std::string CustomDialLog(const platform::test::TempRoot& root)
{
    std::string text;
    platform::ReadWholeFile(root.File("customdial.log"), text);
    return text;
}

// A process can return only the low eight bits of its exit value, so 676 (0x2A4) arrives as 164
// and 623 (0x26F) as 111.
int ExitCodeOf(uint32_t error)
{
    return static_cast<int>(error & 0xff);
}

// The tool has already ended when the line is looked up here, so a line must not depend on the
// process that dialled it.
TEST_F(RasCrossProcessTest, ALineTheToolDialledOutlivesItAndIsHungUpHere)
{
    std::string out;
    ASSERT_EQ(0, RunTool({"create", "Fremd", "0192658"}, &out)) << out;
    ASSERT_EQ(0, RunTool({"dial", "Fremd"}, &out)) << out;
    EXPECT_NE(std::string::npos, out.find("Verbunden: Fremd")) << out;

    const auto list = Connections();
    ASSERT_EQ(1u, list.size());
    EXPECT_STREQ("Fremd", list[0].entryName);
    EXPECT_EQ(DVRAS_STATE_CONNECTED, StatusOf(list[0].handle).state);
    ASSERT_EQ(0u, dvras_HangUp(list[0].handle));
    // The line takes a moment to go down after the hang-up. Only when its handle is invalid, error
    // 6, is it sure to be gone.
    ASSERT_TRUE(WaitUntil([&] { return StatusOf(list[0].handle).rc == 6; }));
    ASSERT_EQ(0, RunTool({"connections"}, &out)) << out;
    EXPECT_NE(std::string::npos, out.find("Keine Verbindungen")) << out;
}

TEST_F(RasCrossProcessTest, EachLineNamesTheProcessThatDialledIt)
{
    std::string out;
    ASSERT_EQ(0, RunTool({"create", "Fremd", "0192658"}, &out)) << out;
    ASSERT_EQ(0, RunTool({"dial", "Fremd"}, &out)) << out;
    // On another device than the tool's line, which still stands: a device carries one line at a
    // time.
    ASSERT_EQ(0u, MakeEntry("Eigen", "0192659", "ISDN-Adapter Kanal 1"));
    NoticeLog log;
    const DvRasConn own = log.Dial("Eigen");
    ASSERT_NE(0u, own);
    ASSERT_TRUE(log.WaitForEnd());

    const auto list = Connections();
    ASSERT_EQ(2u, list.size());
    for (const DvRasConnection& c : list)
    {
        SCOPED_TRACE(c.entryName);
        if (c.handle == own)
            EXPECT_EQ(c.ownerProcess, static_cast<int32_t>(::getpid()));
        else
        {
            // the tool has ended, its line stands on
            EXPECT_GT(c.ownerProcess, 0);
            EXPECT_NE(c.ownerProcess, static_cast<int32_t>(::getpid()));
            // Signal 0 is not delivered, it only asks whether the process exists; ESRCH says that
            // it has ended.
            EXPECT_TRUE(::kill(c.ownerProcess, 0) != 0 && errno == ESRCH);
        }
        EXPECT_EQ(0u, dvras_HangUp(c.handle));
    }
}

TEST_F(RasCrossProcessTest, TheStatusHoldsTheNumberTheLineDialled)
{
    std::string out;
    ASSERT_EQ(0, RunTool({"create", "Mit", "123456", "--area", "30"}, &out)) << out;
    ASSERT_EQ(0, RunTool({"create", "MitNull", "123456", "--area", "030"}, &out)) << out;
    ASSERT_EQ(0u, MakeEntry("Ohne", "123456")); // an area code it does not dial
    // The area code is written into the record without changing its options, so it is stored but
    // must not be dialled.
    DvRasEntry e = dialtest::ReadEntry("Ohne");
    std::strcpy(e.areaCode, "030");
    ASSERT_EQ(0u, dvras_SetEntryProperties("Ohne", &e, sizeof e));
    // With "--area 30" the dialled number is 0 + 30 + 123456 = 030123456; with "--area 030" the
    // zero is already there and is not added twice. A number given to the dial replaces all of
    // this, blanks and commas included.
    const struct
    {
        std::vector<std::string> dial;
        const char* number;
    } cases[] = {
        {{"dial", "Mit"}, "030123456"}, // the trunk 0 before the area code
        {{"dial", "MitNull"}, "030123456"},
        {{"dial", "Ohne"}, "123456"},
        {{"dial", "Ohne", "--number", "0190 666"}, "0190 666"}, // the dial's own, as given
        {{"dial", "Mit", "--number", "0,0900123", "--timeout", "5000"}, "0,0900123"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dial[1] + " " + c.number);
        ASSERT_EQ(0, RunTool(c.dial, &out)) << out;
        const auto list = Connections();
        ASSERT_EQ(1u, list.size());
        EXPECT_EQ(c.number, StatusOf(list[0].handle).number);
        ASSERT_EQ(0, RunTool({"connections"}, &out)) << out;
        // The tabs pin the number to the column right after the state, so a match elsewhere in the
        // output does not count.
        EXPECT_NE(std::string::npos, out.find(std::string("\tVerbunden\t") + c.number)) << out;
        ASSERT_EQ(0u, dvras_HangUp(list[0].handle));
        // Each round must end with the line gone, because the next one expects exactly one
        // connection and needs the same device.
        ASSERT_TRUE(WaitUntil([&] { return StatusOf(list[0].handle).rc == 6; }));
    }
}

TEST_F(RasCrossProcessTest, ALineDialledHereIsListedAndHungUpByTheTool)
{
    ASSERT_EQ(0u, MakeEntry("Eigen", "0192658"));
    NoticeLog log;
    const DvRasConn conn = log.Dial("Eigen");
    ASSERT_NE(0u, conn);
    ASSERT_TRUE(log.WaitForEnd());

    std::string out;
    ASSERT_EQ(0, RunTool({"connections"}, &out)) << out;
    // The listing gives handle, entry, state and number in this order.
    EXPECT_NE(std::string::npos, out.find(std::to_string(conn) + "\tEigen\tVerbunden\t0192658"))
        << out;
    ASSERT_EQ(0, RunTool({"hangup", std::to_string(conn)}, &out)) << out;
    ASSERT_TRUE(WaitUntil([&] { return StatusOf(conn).rc == 6; }));
    // The handle is no longer valid, so the second hang-up has to fail with error 6 and not report
    // success again.
    EXPECT_EQ(ExitCodeOf(6), RunTool({"hangup", std::to_string(conn)}, &out)) << out;
}

TEST_F(RasCrossProcessTest, AHangUpByTheToolEndsADialInProgressHere)
{
    ASSERT_EQ(0u, MakeEntry("Eigen", "0192658"));
    // The dial stops at state 5, authentication, and stays there, which leaves time for the tool
    // to step in.
    SetScenario("0192658", "hang 5");
    NoticeLog log;
    const DvRasConn conn = log.Dial("Eigen");
    ASSERT_NE(0u, conn);
    ASSERT_TRUE(log.WaitForState(DVRAS_STATE_AUTHENTICATE));
    std::string out;
    ASSERT_EQ(0, RunTool({"hangup", "Eigen"}, &out)) << out;
    ASSERT_TRUE(log.WaitForEnd());
    // The hang-up came from another process, so the dialling side is told by a last notice with
    // error 631. After a hang-up in its own process no further notice comes.
    EXPECT_EQ(std::make_pair(DVRAS_STATE_DISCONNECTED, 631u), log.Notices().back());
}

TEST_F(RasCrossProcessTest, TheToolDialsAndHangsUpThroughTheEntrysCustomDialLibrary)
{
    // One test library serves both as the custom-dial library and as the AutoDial library of the
    // entry.
    ASSERT_EQ(0u, MakeEntry("Dalvano2000", "0192658", "Standardmodem",
                            DALVANO_CUSTOMDIAL_TEST_LIBRARY, DALVANO_CUSTOMDIAL_TEST_LIBRARY));
    std::string out;
    ASSERT_EQ(0, RunTool({"dial", "Dalvano2000"}, &out)) << out;
    // The whole log is compared, so the dial must have reached the library once and with the
    // entry's own number.
    EXPECT_EQ("RasCustomDialDlg\tDalvano2000\t0192658\n", CustomDialLog(m_root));
    const auto list = Connections();
    ASSERT_EQ(1u, list.size());
    EXPECT_STREQ("Dalvano2000", list[0].entryName);

    ASSERT_EQ(0, RunTool({"hangup", "Dalvano2000"}, &out)) << out;
    // The library is given only the handle for a hang-up, hence the empty entry field in its log.
    EXPECT_NE(std::string::npos,
              CustomDialLog(m_root).find("RasCustomHangUp\t\t" + std::to_string(list[0].handle)));
    ASSERT_TRUE(WaitUntil([&] { return StatusOf(list[0].handle).rc == 6; }));

    ASSERT_EQ(0, RunTool({"autodial", "Dalvano2000"}, &out)) << out;
    EXPECT_NE(std::string::npos, CustomDialLog(m_root).find("AutoDialFunc\tDalvano2000"));
    // The first line has gone down, so the one listed now was set up by the AutoDial function.
    EXPECT_EQ(1u, Connections().size());

    std::vector<std::string> ops;
    for (const auto& r : platform::RasJournal::Read())
        if (r.entry == "Dalvano2000")
            ops.push_back(r.operation);
    // "dial" comes before "customdial" because the library itself dials through the service, and
    // the dialer adds its own record only after the library's function has returned. The hang-up
    // and AutoDial pairs are ordered the same way.
    EXPECT_EQ((std::vector<std::string>{"setentry", "dial", "customdial", "hangup", "customhangup",
                                        "dial", "autodial"}),
              ops);
}

// The failing calls are checked by exit code, with 2 for a command line the tool does not
// understand.
TEST_F(RasCrossProcessTest, TheToolExitsWithTheErrorNumber)
{
    std::string out;
    ASSERT_EQ(0, RunTool({"create", "Besetzt", "0190111"}, &out)) << out;
    ASSERT_EQ(0, RunTool({"scenario", "0190111", "fail", "2", "676"}, &out)) << out;
    EXPECT_EQ(ExitCodeOf(676), RunTool({"dial", "Besetzt"}, &out));
    EXPECT_NE(std::string::npos, out.find("Fehler 676: Die Telefonleitung ist besetzt.")) << out;
    // A failed dial must not leave a line behind in the list.
    EXPECT_TRUE(Connections().empty());
    EXPECT_EQ(ExitCodeOf(623), RunTool({"dial", "Fehlt"}, &out));
    EXPECT_EQ(ExitCodeOf(183), RunTool({"create", "Besetzt", "1"}, &out));
    EXPECT_EQ(ExitCodeOf(123), RunTool({"create", "a/b", "1"}, &out));
    EXPECT_EQ(2, RunTool({"gibtsnicht"}, &out));
    EXPECT_EQ(2, RunTool({"dial", "Besetzt", "--timeout", "bald"}, &out)) << out;
    EXPECT_EQ(2, RunTool({"dial", "Besetzt", "--timeout", "-5"}, &out)) << out;

    ASSERT_EQ(0, RunTool({"service", "off"}, &out)) << out;
    // The tool switched the service off in its own process, yet the switch is seen here at once.
    EXPECT_FALSE(platform::RasControl::IsEnabled());
    EXPECT_EQ(ExitCodeOf(711), RunTool({"dial", "Besetzt"}, &out));
    EXPECT_NE(std::string::npos, out.find("711")) << out;
    ASSERT_EQ(0, RunTool({"service", "on"}, &out)) << out;
    EXPECT_TRUE(platform::RasControl::IsEnabled());
}

TEST_F(RasCrossProcessTest, TheJournalNamesEachCallButNeverThePassword)
{
    platform::test::ScopedEnv password("DALVANO_DIALER_PASSWORD", "Kennwort-Xyz");
    std::string out;
    const int created = RunTool({"create", "Fremd", "0192658", "--user", "anna"}, &out);
    ASSERT_EQ(0, RunTool({"scenario", "0192658", "connect", "user=anna"}, &out)) << out;
    // Cleared before the dial, so the dial has to use what "create" saved. The result of "create"
    // is checked only after this.
    password.Unset();
    ASSERT_EQ(0, created);
    ASSERT_EQ(0, RunTool({"dial", "Fremd"}, &out)) << out;
    ASSERT_EQ(0, RunTool({"drop", "Fremd"}, &out)) << out;

    bool dialled = false, dropped = false;
    for (const auto& r : platform::RasJournal::Read())
    {
        // Assigned and not combined, so the last "dial" record decides.
        if (r.operation == "dial")
            dialled = r.entry == "Fremd" && r.number == "0192658" && r.user == "anna";
        if (r.operation == "drop")
            dropped = r.entry == "Fremd";
    }
    EXPECT_TRUE(dialled);
    EXPECT_TRUE(dropped);
    std::string journal;
    // The raw file is searched as well, since the parsed records would not show a password stored
    // outside their fields.
    ASSERT_TRUE(platform::ReadWholeFile(m_root.File("ras/journal"), journal));
    EXPECT_EQ(std::string::npos, journal.find("Kennwort-Xyz"));
    std::string scenarios;
    ASSERT_TRUE(platform::ReadWholeFile(m_root.File("ras/scenarios"), scenarios));
    EXPECT_EQ(std::string::npos, scenarios.find("Kennwort-Xyz"));
}
} // namespace
