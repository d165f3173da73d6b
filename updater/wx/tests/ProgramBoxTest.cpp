// The updater itself shows its message boxes as the user meets them: its
// version box, with nothing of the toolkit's first, and OK ends it.
#include "platform/base/Files.h"
#include "platform/wx/tests/support/ProgramRun.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"

#include <gtest/gtest.h>

#include <string>

using UpdaterProgramBoxTest = platform::test::WindowTest;

TEST_F(UpdaterProgramBoxTest, TheVersionBoxShowsAndOkEndsTheUpdater)
{
    ASSERT_TRUE(platform::test::WaitForDesktop());
    platform::test::ProgramRun program(platform::JoinPath(platform::RootDir(), "errors"));
    ASSERT_TRUE(program.Start({UPDATER_PROGRAM, "-version"}));
    platform::test::ScreenRect box;
    ASSERT_TRUE(program.WaitForWindow("TolviUpd", box)) << "its box first\n" << program.Errors();
    EXPECT_FALSE(platform::test::SaveScreenScreenshot("updater-box-version").empty());
    platform::test::PressKey("Return");
    int code = -1;
    EXPECT_TRUE(program.WaitForEnd(10000, &code));
    EXPECT_EQ(program.Errors().find("assertion"), std::string::npos) << program.Errors();
}
