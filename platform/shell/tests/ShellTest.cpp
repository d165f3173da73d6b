/*
 * Checks the desktop side of the shell functions: folder lookup through the XDG variables, the
 * Exec line, shortcuts stored as .desktop files, GUIDs and free disk space. The ShellTest fixture
 * supplies a temporary root and a configuration path inside it, so shortcuts are created and
 * removed there and not in the user's own folders. The last two tests need no fixture.
 */
#include "platform/shell/Shell.h"

#include "platform/base/Files.h"
#include "platform/testsupport/ScopedEnv.h"
#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace platform;

namespace
{
// The desktop's folders lie in the test's own root; a relative entry ahead
// of the system's configuration folders is skipped.
class ShellTest : public testing::Test
{
  protected:
    // Declared ahead of m_configDirs, whose initializer calls File() on it; members are built in
    // this order and destroyed in reverse.
    test::TempRoot m_root;
    test::ScopedEnv m_configDirs{"XDG_CONFIG_DIRS", "relative:" + m_root.File("etc")};
};
} // namespace

TEST_F(ShellTest, FoldersFollowTheXdgVariables)
{
    EXPECT_EQ(UserShellFolder("Startup"), m_root.File("config/autostart"));
    EXPECT_EQ(UserShellFolder("AppData"), m_root.File("data"));
    EXPECT_EQ(UserShellFolder("Programs"), m_root.File("data/applications"));
    EXPECT_EQ(CommonShellFolder("Common Startup"), m_root.File("etc/autostart"));
    EXPECT_EQ(CommonShellFolder("Common AppData"), m_root.File("share"));
    EXPECT_EQ(UserShellFolder("Nonsense"), "");
    EXPECT_EQ(CommonShellFolder("Startup"), "");
    test::ScopedEnv relative("XDG_CONFIG_HOME", "relative/dir"); // ignored, as the XDG rules say
    const char* home = std::getenv("HOME");
    EXPECT_EQ(UserShellFolder("Startup"), std::string(home ? home : "/tmp") + "/.config/autostart");
}

TEST_F(ShellTest, ExecLineQuoting)
{
    // The exec texts are escaped for C++ as well. For the quote in the third case the entry holds
    // two backslashes and the quote: quoting puts one backslash before it, and the desktop file's
    // own string escaping doubles that one. In these cases the program is quoted even without a
    // blank, an argument only when it holds a blank or an apostrophe.
    struct Case
    {
        const char* target;
        std::vector<std::string> args;
        const char* exec;
    };
    const Case cases[] = {
        {"/opt/dalvano/Dalvano.exe", {"-m"}, "\"/opt/dalvano/Dalvano.exe\" -m"},
        {"/opt/Dal vano/D.exe", {}, "\"/opt/Dal vano/D.exe\""},
        // a quote, a dollar and a back tick are escaped inside the quotes
        {"/x/a\"b$c`d", {}, "\"/x/a\\\\\"b\\\\$c\\\\`d\""},
        // a literal backslash takes four, a per cent sign two
        {"/x/a\\b", {"50%", "a b"}, "\"/x/a\\\\\\\\b\" 50%% \"a b\""},
        {"/x/d", {"it's", "\xe4"}, "\"/x/d\" \"it's\" \xc3\xa4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopExecLine(c.target, c.args), c.exec) << c.target;
}

TEST_F(ShellTest, ShortcutIsADesktopEntry)
{
    const std::string link = UserShellFolder("Startup") + "\\Dalvano.lnk";
    EXPECT_EQ(ShortcutFile(link), m_root.File("config/autostart/Dalvano.desktop"));
    EXPECT_FALSE(ShortcutExists(link));
    EXPECT_FALSE(RemoveShortcut(link));
    // The mixed separators and the extra blanks are deliberate input: the Exec line below has
    // forward slashes and one blank between the arguments.
    ASSERT_TRUE(CreateShortcut(link, "/opt/dal vano\\Dalvano.exe", " -m  -x", "Dalvano"));
    EXPECT_TRUE(ShortcutExists(link));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(ShortcutFile(link), text));
    // The line breaks around the text make the match cover a whole line, not part of another key
    // or value.
    EXPECT_NE(text.find("\nName=Dalvano\n"), std::string::npos);
    EXPECT_NE(text.find("\nComment=Dalvano\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=\"/opt/dal vano/Dalvano.exe\" -m -x\n"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    // A line break in the target or the arguments would begin a line of its own in the entry, here
    // a new group or a second Exec key, so both calls must fail.
    EXPECT_FALSE(CreateShortcut(link, "/x\n[Evil]", "", ""));
    EXPECT_FALSE(CreateShortcut(link, "/x", "-m\nExec=/bin/evil", ""));
    EXPECT_TRUE(RemoveShortcut(link));
    EXPECT_FALSE(ShortcutExists(link));
}

TEST(Shell, GuidsAreRandomVersionFour)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i)
    {
        Guid g;
        ASSERT_TRUE(CreateGuid(g));
        // The version is the top four bits of data3: 0x4ABC >> 12 gives 4. The variant is the top
        // two bits of data4[0], binary 10, so that byte lies between 0x80 and 0xBF.
        EXPECT_EQ(g.data3 >> 12, 4);
        EXPECT_EQ(g.data4[0] & 0xC0, 0x80);
        seen.insert(std::string(reinterpret_cast<const char*>(&g), sizeof g));
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Shell, DiskSpace)
{
    DiskSpace space;
    ASSERT_TRUE(GetDiskSpace(RootDir(), space));
    EXPECT_GT(space.bytesFree, 0u);
    EXPECT_GT(space.blocksFree, 0u);
    EXPECT_FALSE(GetDiskSpace("/no/such/folder", space));
}
