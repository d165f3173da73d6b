// The program itself shows its message boxes as the user meets them: a
// wrong call gives its own box (with no icon), nothing of the toolkit's
// comes first, and the box's OK ends the program.
#include "platform/base/Files.h"
#include "platform/wx/tests/support/ProgramRun.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"

#include <gtest/gtest.h>

#include <string>

using ProgramBoxTest = platform::test::WindowTest;

TEST_F(ProgramBoxTest, AWrongCallShowsItsOwnBoxAndOkEndsTheProgram)
{
    ASSERT_TRUE(platform::test::WaitForDesktop());
    platform::test::ProgramRun program(platform::JoinPath(platform::RootDir(), "errors"));
    ASSERT_TRUE(program.Start({DALVANO_PROGRAM, "-zzz"}));
    platform::test::ScreenRect box;
    ASSERT_TRUE(program.WaitForWindow("Dalvano", box)) << "its box first\n" << program.Errors();
    EXPECT_FALSE(platform::test::SaveScreenScreenshot("program-box-wrong-call").empty());
    platform::test::PressKey("Return");
    int code = -1;
    ASSERT_TRUE(program.WaitForEnd(10000, &code));
    EXPECT_EQ(code, 1);
    EXPECT_EQ(program.Errors().find("assertion"), std::string::npos) << program.Errors();
}
