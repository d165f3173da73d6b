/*
 * Runs an installed copy of the product from outside and watches it by polling with deadlines.
 * Start keeps the process id of the latest child in m_pid, which Running and WaitForEnd rely on.
 * The main window is instead looked up in the window directory, so WaitForMainWindow and
 * EndDalvano also reach a Dalvano that another program started. The fixture installs the product
 * before a test and drops it afterwards, and DesktopEntryCommand turns a desktop entry into an
 * argument list of the kind Start takes.
 */
#include "InstalledProgram.h"

#include "platform/base/ChildProcess.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/Text.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/MessageLoop.h"
#include "platform/sys/Process.h"
#include "platform/sys/WindowDirectory.h"
#include "platform/testsupport/Installation.h"
#include "ui/core/Dalvano2xDlg.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ui_wx_test
{
namespace
{
// With a message loop the wait goes through it, so the test's own messages aren't held up by a
// plain sleep.
void WaitALittle(unsigned ms)
{
    if (platform::MessageLoop* loop = platform::GetLoop())
        loop->Wait(ms);
    else
        platform::SleepMs(ms);
}
} // namespace

InstalledProgram::InstalledProgram() : m_folder(platform::test::InstallProduct()) {}

InstalledProgram::~InstalledProgram()
{
    // A wait of 0 is a single look. A Dalvano with a main window is asked to end first; a child
    // still running after that, perhaps without a window yet, is terminated.
    if (WaitForMainWindow(0) != 0)
        EndDalvano();
    if (m_pid > 0 && Running())
    {
        (void)platform::Process::Terminate(m_pid);
        (void)platform::ChildProcess::WaitFor(m_pid, 5000);
    }
}

std::string InstalledProgram::File(const std::string& name) const
{
    return platform::JoinPath(m_folder, name);
}

bool InstalledProgram::Start(const std::vector<std::string>& argv)
{
    // A later start overwrites m_pid, and the earlier child is then no longer watched here.
    return platform::ChildProcess::Start(argv, {}, &m_pid);
}

bool InstalledProgram::StartDalvano(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{File("Dalvano")};
    argv.insert(argv.end(), args.begin(), args.end());
    return Start(argv);
}

bool InstalledProgram::Running() const
{
    return m_pid > 0 &&
           platform::ChildProcess::StateOf(m_pid) == platform::ChildProcess::State::Running;
}

bool InstalledProgram::WaitForWindow(const std::string& title, platform::test::ScreenRect& place,
                                     unsigned ms) const
{
    const std::string utf8 = platform::Cp1252ToUtf8(title);
    const uint64_t end = platform::TickMs() + ms;
    while (!platform::test::FindWindowByTitle(utf8, place))
    {
        // Looking comes before this check, so even a wait of 0 looks once. An ended program stops
        // the wait early.
        if (platform::TickMs() > end || !Running())
            return false;
        WaitALittle(50);
    }
    WaitALittle(300); // drawn
    return true;
}

int InstalledProgram::WaitForMainWindow(unsigned ms) const
{
    const uint64_t end = platform::TickMs() + ms;
    for (;;)
    {
        platform::WindowRef main;
        if (platform::WindowDirectory::Instance().Find(CDalvano2xDlg::kCaption, main))
            return main.pid;
        // With >= a wait of 0 returns after one look, even within the same clock tick.
        if (platform::TickMs() >= end)
            return 0;
        WaitALittle(50);
    }
}

bool InstalledProgram::EndDalvano()
{
    platform::WindowRef main;
    if (!platform::WindowDirectory::Instance().Find(CDalvano2xDlg::kCaption, main))
        return false;
    // Post only hands over the request, so the end is awaited by watching the process id, for up
    // to 20 seconds.
    platform::WindowDirectory::Instance().Post(main, MYWM_EXIT, 0, 0);
    const uint64_t end = platform::TickMs() + 20000;
    while (platform::Process::IsRunning(main.pid))
    {
        if (platform::TickMs() > end)
            return false;
        WaitALittle(50);
    }
    if (main.pid == m_pid)
        (void)WaitForEnd();
    return true;
}

bool InstalledProgram::WaitForEnd(int* exitCode, unsigned ms)
{
    const uint64_t end = platform::TickMs() + ms;
    // With no program started, Running is false and the wait succeeds at once.
    while (Running())
    {
        if (platform::TickMs() > end)
            return false;
        WaitALittle(50);
    }
    (void)platform::ChildProcess::StateOf(m_pid, exitCode);
    return true;
}

void InstalledProgramWindowTest::SetUp()
{
    WindowTest::SetUp();
    ASSERT_TRUE(platform::test::WaitForDesktop());
    m_installed = std::make_unique<InstalledProgram>();
    // A failed ASSERT here skips the test body, but TearDown still runs; its reset also copes with
    // a null pointer.
    ASSERT_FALSE(m_installed->Folder().empty()) << "scripts/install failed";
}

void InstalledProgramWindowTest::TearDown()
{
    m_installed.reset();
    WindowTest::TearDown();
}

// Two passes undo two layers of escaping, in this order: inside quotes, \\$ becomes \$ as a string
// value and then $ as an argument.
std::vector<std::string> DesktopEntryCommand(const std::string& entryText)
{
    // the Exec key of the [Desktop Entry] group
    std::istringstream lines(entryText);
    std::string line, value;
    bool inGroup = false;
    while (std::getline(lines, line))
    {
        // Any other group header switches reading off, so an action group's Exec isn't taken; of
        // several in the right group the last wins.
        if (!line.empty() && line[0] == '[')
            inGroup = line == "[Desktop Entry]";
        else if (inGroup && line.rfind("Exec=", 0) == 0)
            value = line.substr(5);
    }
    // a string value's escapes
    std::string command;
    for (size_t i = 0; i < value.size(); ++i)
    {
        // A lone backslash at the very end is kept, as nothing follows it to read.
        if (value[i] != '\\' || i + 1 == value.size())
        {
            command += value[i];
            continue;
        }
        const char next = value[++i];
        command += next == 's'   ? ' '
                   : next == 'n' ? '\n'
                   : next == 't' ? '\t'
                   : next == 'r' ? '\r'
                                 : next;
    }
    // the arguments: blanks apart, a double-quoted one with \" \` \$ \\ inside
    std::vector<std::string> argv;
    std::string arg;
    // inArg is kept apart from the text so that "" yields an empty argument, while a run of blanks
    // yields none.
    bool inArg = false, quoted = false;
    for (size_t i = 0; i < command.size(); ++i)
    {
        const char c = command[i];
        if (quoted)
        {
            if (c == '\\' && i + 1 < command.size())
                arg += command[++i];
            else if (c == '"')
                quoted = false;
            else
                arg += c;
        }
        else if (c == '"')
            quoted = inArg = true;
        else if (c == ' ')
        {
            if (inArg)
                argv.push_back(arg);
            arg.clear();
            inArg = false;
        }
        else
        {
            arg += c;
            inArg = true;
        }
    }
    // The last argument has no blank after it to end it.
    if (inArg)
        argv.push_back(arg);
    // field codes: %% is a percent sign, the others stand for files the
    // desktop would hand over, none here
    std::vector<std::string> out;
    for (std::string& a : argv)
    {
        // Only an argument that is nothing but a code, such as %u, is dropped.
        if (a.size() == 2 && a[0] == '%' && a[1] != '%')
            continue;
        // Searching on from at + 1 skips the percent sign just kept, so %%%% becomes %% and not a
        // single %.
        for (size_t at = a.find("%%"); at != std::string::npos; at = a.find("%%", at + 1))
            a.erase(at, 1);
        out.push_back(a);
    }
    return out;
}
} // namespace ui_wx_test
