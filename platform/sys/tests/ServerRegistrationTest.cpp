#include "platform/sys/ServerRegistration.h"
#include "platform/base/ChildProcess.h"
#include "platform/base/Files.h"
#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace platform;

TEST(ServerRegistration, OnlyTheSystemsRegistrationProgramIsMapped)
{
    const std::string ours = ServerRegistrationProgram();
    ASSERT_TRUE(FileExists(ours)) << ours;
    struct Case
    {
        const char* program;
        bool mapped;
    };
    // Case, folder and the ".exe" ending do not matter, but the name itself must match whole:
    // "regsvr32.exe.bat" and "regsvr" are left alone.
    const Case cases[] = {
        {"regsvr32", true},
        {"REGSVR32.EXE", true},
        {"C:\\WINDOWS\\System32\\regsvr32.exe", true},
        {"regsvr32.exe.bat", false},
        {"regsvr", false},
        {"/bin/sh", false},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> command{c.program, "/s", "a b.dll"};
        EXPECT_EQ(MapServerRegistration(command), c.mapped) << c.program;
        EXPECT_EQ(command[0], c.mapped ? ours : std::string(c.program));
        EXPECT_EQ(command[2], "a b.dll") << "the arguments stay as they are";
    }
    std::vector<std::string> none;
    EXPECT_FALSE(MapServerRegistration(none));
}

TEST(ServerRegistration, TheReverseOfARegistrationUnregistersAndTheOtherWayRound)
{
    using Words = std::vector<std::string>;
    struct Case
    {
        Words command;
        Words reversed;
    };
    // "/u" is put in right behind the program or taken out, in either spelling. An empty result
    // means that there is no reverse: another program, or a command without arguments.
    const Case cases[] = {
        {{"regsvr32", "/s", "x.dll"}, {"regsvr32", "/u", "/s", "x.dll"}},
        {{"regsvr32.exe", "/u", "/s", "x.dll"}, {"regsvr32.exe", "/s", "x.dll"}},
        {{"regsvr32", "-U", "x.dll"}, {"regsvr32", "x.dll"}},
        {{"setup.exe", "/u", "x.dll"}, {}},
        {{"regsvr32"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReverseServerRegistration(c.command), c.reversed) << c.command[0];
}

TEST(ServerRegistration, TheProgramTellsWhyALibraryCannotBeRegistered)
{
    test::TempRoot root;
    const std::string errors = root.File("stderr");
    const auto run = [&](std::vector<std::string> arguments, std::string& said)
    {
        arguments.insert(arguments.begin(), ServerRegistrationProgram());
        // The child inherits stderr, so this process points its own descriptor 2 at the file just
        // for the start and then restores it from `saved`. O_CLOEXEC does not carry over to the
        // copy made by dup2, so descriptor 2 stays open in the child.
        const int saved = ::dup(2);
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
        int pid = 0;
        const bool started = ChildProcess::Start(arguments, {}, &pid);
        ::dup2(saved, 2);
        ::close(saved);
        int code = -1;
        // -100 stands apart from the codes in the table, so a failed start or a timeout cannot
        // pass for an answer of the program.
        if (!started || ChildProcess::WaitFor(pid, 20000, &code) != ChildProcess::State::Ended)
            return -100;
        said.clear();
        ReadWholeFile(errors, said);
        return code;
    };
    struct Case
    {
        std::vector<std::string> arguments;
        int code;
        const char* said;
    };
    // `errors` serves as a file that exists but is no library. An empty text in the last column
    // demands silence, which "/s" brings while the exit code stays 4.
    const Case cases[] = {
        {{}, 1, "Aufruf: dalvano-regsvr"},
        {{"/u"}, 1, "Aufruf: dalvano-regsvr"},
        {{root.File("none.dll")}, 3, "kann nicht geladen werden"},
        {{errors}, 3, "kann nicht geladen werden"},
        {{LIBRARY_WITHOUT_SERVERS}, 4, "DllRegisterServer fehlt"},
        {{"/u", LIBRARY_WITHOUT_SERVERS}, 4, "DllUnregisterServer fehlt"},
        {{"/s", LIBRARY_WITHOUT_SERVERS}, 4, ""},
    };
    for (const Case& c : cases)
    {
        std::string said;
        EXPECT_EQ(run(c.arguments, said), c.code) << said;
        if (*c.said)
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        else
            EXPECT_EQ(said, "") << "silent";
    }
}
