/*
 * Checks how the dialer tool's arguments are turned into a DialerCommand, without running any
 * command. Two tables drive most of it: one maps argument lists to the expected action and
 * subject, the other lists input that must be refused, with the start of the reason given. The
 * single tests after them look at the parsed values themselves: texts and numbers exactly at their
 * limits, defaults, and the words of a scenario.
 */
#include "platform/ras/tool/DialerCommand.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using platform::DialerCommand;
using platform::ParseDialerCommand;
using Action = DialerCommand::Action;

namespace
{
// Readable test names: the arguments, with bytes outside printable ASCII as '?'.
std::string ArgsText(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& arg : args)
    {
        if (!text.empty())
            text += ' ';
        // Cut to 24 bytes so the over-long arguments of the refusal table stay readable. A blank
        // inside an argument also becomes '?', which keeps it apart from the blank between
        // arguments.
        for (const char c : arg.substr(0, 24))
            text += (c > ' ' && c < 0x7f) ? c : '?';
    }
    return text.empty() ? "(none)" : text;
}

// One row of the action table. The name stays empty where the command has no subject, and the test
// then expects it to be empty.
struct Case
{
    std::vector<std::string> args;
    Action action;
    std::string name = "";
};

// Found by googletest through the argument's namespace and used to show the parameter instead of
// its raw contents.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << ArgsText(c.args);
}

class DialerCommandActionTest : public testing::TestWithParam<Case>
{
};

TEST_P(DialerCommandActionTest, TheArgumentsNameTheActionAndItsSubject)
{
    const Case& c = GetParam();
    const DialerCommand command = ParseDialerCommand(c.args);
    // The reason is printed on a mismatch, since an unexpected Usage is explained there.
    EXPECT_EQ(c.action, command.action) << command.reason;
    EXPECT_EQ(c.name, command.name);
}

// Options may come in either order but only once each, and an unknown option or one without its
// value gives the usage. Names arrive as UTF-8 and are kept as Windows-1252: the bytes c3 bc
// become the single byte fc. A subject of digits is a connection number and leaves the name empty,
// as "hangup 7" shows.
const Case kActions[] = {
    {{}, Action::Usage},
    {{"entries"}, Action::Entries},
    {{"entries", "x"}, Action::Usage},
    {{"connections"}, Action::Connections},
    {{"devices"}, Action::Devices},
    {{"Entries"}, Action::Usage}, // names are exact
    {{"create", "Anbieter", "0192658"}, Action::Create, "Anbieter"},
    {{"create", "Anbieter"}, Action::Usage},
    {{"create", "Anbieter", "1", "--area"}, Action::Usage},
    {{"create", "Anbieter", "1", "--colour", "rot"}, Action::Usage},
    {{"delete", "Anbieter"}, Action::Delete, "Anbieter"},
    {{"delete"}, Action::Usage},
    {{"delete", "M\xc3\xbcller"}, Action::Delete, "M\xfcller"}, // Windows-1252 inside
    {{"delete", "\xfe\xfe"}, Action::Usage},                    // no UTF-8
    {{"delete", "\xce\xa9"}, Action::Usage},                    // no Windows-1252 form
    {{"dial", "Anbieter"}, Action::Dial, "Anbieter"},
    {{"dial", "Anbieter", "--timeout"}, Action::Usage},
    {{"dial", "Anbieter", "--wait", "5"}, Action::Usage},
    {{"dial"}, Action::Usage},
    {{"dial", "Anbieter", "--number", "0190123456"}, Action::Dial, "Anbieter"},
    {{"dial", "Anbieter", "--number", "0190123", "--timeout", "5"}, Action::Dial, "Anbieter"},
    {{"dial", "Anbieter", "--timeout", "5", "--number", "0190123"}, Action::Dial, "Anbieter"},
    {{"dial", "Anbieter", "--number"}, Action::Usage},
    {{"dial", "Anbieter", "--number", "1", "--number", "2"}, Action::Usage},
    {{"dial", "Anbieter", "--timeout", "5", "--timeout", "6"}, Action::Usage},
    {{"autodial", "Anbieter"}, Action::AutoDial, "Anbieter"},
    {{"hangup", "Anbieter"}, Action::HangUp, "Anbieter"},
    {{"hangup", "7"}, Action::HangUp},
    {{"drop", "7"}, Action::Drop},
    {{"hangup", "-1"}, Action::HangUp, "-1"}, // not a number: an entry's name
    {{"hangup"}, Action::Usage},
    {{"scenario", "0192658", "clear"}, Action::ClearScenario, "0192658"},
    {{"scenario", "0192658", "connect"}, Action::SetScenario, "0192658"},
    {{"scenario", "0192658", "explode"}, Action::Usage},
    {{"scenario", "0192658"}, Action::Usage},
    {{"scenarios"}, Action::Scenarios},
    {{"timing", "5", "20"}, Action::Timing},
    {{"timing", "5"}, Action::Usage},
    {{"service", "on"}, Action::Service},
    {{"service", "an"}, Action::Usage},
};
INSTANTIATE_TEST_SUITE_P(Table, DialerCommandActionTest, testing::ValuesIn(kActions));

// Numbers that would wrap, be capped or be read in part, and texts that would
// be cut to their field.
struct Refused
{
    std::vector<std::string> args;
    std::string reason; // the start of it; empty: the usage text alone
};

// Needed again for this type, because googletest picks the overload by the parameter's type.
void PrintTo(const Refused& r, std::ostream* os)
{
    *os << ArgsText(r.args);
}

class DialerCommandRefusalTest : public testing::TestWithParam<Refused>
{
};

// Every refusal must arrive as Usage, whatever command was asked for, so a caller cannot act on a
// half-read command.
TEST_P(DialerCommandRefusalTest, GivesTheUsageWithItsReason)
{
    const Refused& r = GetParam();
    const DialerCommand command = ParseDialerCommand(r.args);
    EXPECT_EQ(Action::Usage, command.action);
    // Only the start is compared, so the rest of the message can be reworded without touching the
    // table.
    EXPECT_EQ(r.reason, command.reason.substr(0, r.reason.size()));
    // An empty expected reason would match any text in the line above; this makes sure that a
    // reason is present exactly when the row asks for one.
    EXPECT_EQ(r.reason.empty(), command.reason.empty()) << command.reason;
}

// The slash makes it DVRAS_MAX_PATH + 1 characters, one more than fits. It stands before the table
// because the table copies it during its own initialisation, and objects in one source file are
// initialised in order.
const std::string kTooLongPath = "/" + std::string(DVRAS_MAX_PATH, 'p');
// 4294967297 would wrap to 1 in 32 bits and hang up a different line; 4294967296 would wrap to 0.
// Texts with a zero byte inside are given with their length, 4 + 1 + 4 = 9 for the first, and are
// written as two literals because "\00190" in one piece would be read as the octal escape \001
// followed by "90". In the reasons the arguments are counted from 0, the command word: the bad
// name after "create" is argument 1, the bad timeout value argument 3.
const Refused kRefused[] = {
    {{"hangup", "4294967297"}, "Eine Verbindungsnummer"},
    {{"drop", "4294967296"}, "Eine Verbindungsnummer"},
    {{"hangup", "0"}, "Eine Verbindungsnummer"},
    {{"timing", "4294967296", "20"}, "Zeiten sind"},
    {{"timing", "5", "-1"}, "Zeiten sind"},
    {{"timing", "5x", "20"}, "Zeiten sind"},
    {{"timing", " 5", "20"}, "Zeiten sind"},
    {{"dial", "Anbieter", "--timeout", "5x"}, "--timeout braucht"},
    {{"dial", "Anbieter", "--timeout", "1e3"}, "--timeout braucht"},
    {{"dial", "Anbieter", "--timeout", "0"}, "--timeout braucht"},
    {{"dial", "Anbieter", "--number", ""}, "--number braucht"},
    {{"dial", "Anbieter", "--number", std::string(DVRAS_MAX_PHONE_NUMBER + 1, '1')},
     "Die Nummer ist l"},
    {{"dial", "Anbieter", "--number",
      std::string("0301\0"
                  "0190",
                  9)},
     "Die Nummer ist l"},
    {{"create", "Neu", std::string(DVRAS_MAX_PHONE_NUMBER + 1, '1')}, "Die Nummer ist l"},
    {{"create", "Neu", "1", "--area", std::string(DVRAS_MAX_AREA_CODE + 1, '3')}, "--area ist l"},
    {{"create", "Neu", "1", "--custom-dial", kTooLongPath}, "--custom-dial ist l"},
    {{"create", "Neu", "1", "--autodial", kTooLongPath}, "--autodial ist l"},
    {{"create", "Neu", "1", "--autodial-function", std::string(DVRAS_MAX_PATH + 1, 'f')},
     "--autodial-function ist l"},
    {{"create", "Neu", "1", "--user", std::string(DVRAS_MAX_USER_NAME + 1, 'u')}, "--user ist l"},
    {{"create", "Neu", "1", "--device", std::string(DVRAS_MAX_DEVICE_NAME + 1, 'd')},
     "--device ist l"},
    {{"create", "Neu",
      std::string("1\0"
                  "2",
                  3)},
     "Die Nummer ist l"},
    {{"create", "\xff\xfe", "1"}, "Argument 1 enth"},
    {{"dial", "Anbieter", "--timeout", "\xce\xa9"}, "Argument 3 enth"},
    {{"scenario", "0192658", "fail", "x", "691"}, ""},
};
INSTANTIATE_TEST_SUITE_P(Table, DialerCommandRefusalTest, testing::ValuesIn(kRefused));

// The counterpart of the refusals: texts of exactly the maximum length must arrive uncut.
TEST(DialerCommandTest, CreateFillsTheRecordWithWhatFitsWhole)
{
    const std::string number(DVRAS_MAX_PHONE_NUMBER, '1'), area(DVRAS_MAX_AREA_CODE, '3');
    // The slash plus DVRAS_MAX_PATH - 1 characters gives exactly DVRAS_MAX_PATH, one less than
    // kTooLongPath.
    const std::string path = "/" + std::string(DVRAS_MAX_PATH - 1, 'p');
    const DialerCommand command =
        ParseDialerCommand({"create", "Lang", number, "--area", area, "--custom-dial", path,
                            "--device", "ISDN-Adapter Kanal 1", "--user", "nutzer"});
    ASSERT_EQ(Action::Create, command.action) << command.reason;
    const DvRasEntry& e = command.entry;
    EXPECT_EQ(DVRAS_SIZE_ENTRY, e.size);
    EXPECT_EQ(number, e.localNumber);
    EXPECT_EQ(area, e.areaCode);
    EXPECT_EQ(0x319u, e.options); // with the area code
    EXPECT_EQ(path, e.customDialDll);
    // The device is kept both in the command and in the entry's record; the two must agree.
    EXPECT_EQ("ISDN-Adapter Kanal 1", command.device);
    EXPECT_STREQ("ISDN-Adapter Kanal 1", e.deviceName);
    EXPECT_EQ("nutzer", command.user);
    EXPECT_STREQ("", e.autoDialDll);
}

// The default name depends on the whole command line, not on the order of the options.
TEST(DialerCommandTest, AnAutoDialLibraryGetsTheDefaultFunctionUnlessOneIsNamed)
{
    EXPECT_STREQ(
        "AutoDialFunc",
        ParseDialerCommand({"create", "A", "1", "--autodial", "/lib/a.so"}).entry.autoDialFunction);
    // The function is named before the library on purpose: the default that comes with --autodial
    // must not replace a name already read.
    EXPECT_STREQ("Eigene", ParseDialerCommand({"create", "A", "1", "--autodial-function", "Eigene",
                                               "--autodial", "/lib/a.so"})
                               .entry.autoDialFunction);
    // Without a library no function name is filled in either.
    const DialerCommand plain = ParseDialerCommand({"create", "A", "1"});
    EXPECT_STREQ("", plain.entry.autoDialFunction);
    EXPECT_TRUE(plain.device.empty()); // the service's first device
}

// 4294967295 is the largest 32-bit value and has to pass unchanged, while one more is refused in
// the table above.
TEST(DialerCommandTest, NumbersAreTakenToTheirLimits)
{
    const DialerCommand dial = ParseDialerCommand({"dial", "A", "--timeout", "4294967295"});
    ASSERT_EQ(Action::Dial, dial.action) << dial.reason;
    EXPECT_EQ(4294967295u, dial.timeoutMs);
    // Without --timeout a dial waits 60000 ms.
    EXPECT_EQ(60000u, ParseDialerCommand({"dial", "A"}).timeoutMs);
    EXPECT_EQ("", ParseDialerCommand({"dial", "A"}).number) << "the entry's own";
    const std::string longest(DVRAS_MAX_PHONE_NUMBER, '9');
    const DialerCommand own = ParseDialerCommand({"dial", "A", "--number", longest});
    ASSERT_EQ(Action::Dial, own.action) << own.reason;
    EXPECT_EQ(longest, own.number);

    const DialerCommand hangUp = ParseDialerCommand({"hangup", "4294967295"});
    // A subject is either a number or a name, so the other field stays at 0 or empty. A connection
    // of 0 thus tells the tool to look the line up by name, which is why the number 0 itself is
    // refused.
    EXPECT_EQ(4294967295u, hangUp.connection);
    EXPECT_EQ("", hangUp.name);
    EXPECT_EQ(0u, ParseDialerCommand({"drop", "Anbieter"}).connection); // the newest of the entry

    // Zero is a valid time here, although "--timeout 0" is refused.
    const DialerCommand timing = ParseDialerCommand({"timing", "0", "4294967295"});
    ASSERT_EQ(Action::Timing, timing.action) << timing.reason;
    EXPECT_EQ(0u, timing.stepMs);
    EXPECT_EQ(4294967295u, timing.disconnectDelayMs);
}

// "fail 5 691" sets the final state and the error by position; the words with '=' that follow are
// matched by their key.
TEST(DialerCommandTest, AScenarioIsReadFromTheWordsAfterTheNumber)
{
    const DialerCommand command =
        ParseDialerCommand({"scenario", "0192658", "fail", "5", "691", "step=20", "user=nutzer"});
    ASSERT_EQ(Action::SetScenario, command.action) << command.reason;
    EXPECT_EQ(5u, command.scenario.finalState);
    EXPECT_EQ(691u, command.scenario.error);
    EXPECT_EQ(20u, command.scenario.stepMs);
    EXPECT_EQ("nutzer", command.scenario.user);
    // Stays empty since no word gave a password hash.
    EXPECT_TRUE(command.scenario.passwordSha256.empty());
}

// Both words give the same action, so only the enable field tells them apart.
TEST(DialerCommandTest, TheServiceIsSwitchedOnOrOff)
{
    EXPECT_TRUE(ParseDialerCommand({"service", "on"}).enable);
    EXPECT_FALSE(ParseDialerCommand({"service", "off"}).enable);
}
} // namespace
