/*
 * Checks where GetWindowsVersion takes its answer from and which texts ParseWindowsVersion
 * accepts. The first test moves in order from the default to an environment value, a malformed
 * value and an override set in code, then back again. The second runs a table of texts through the
 * parser.
 */
#include "platform/base/WindowsVersion.h"
#include "platform/testsupport/ScopedEnv.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(WindowsVersion, DefaultEnvironmentAndOverride)
{
    test::ScopedEnv winver("DALVANO_WINVER", nullptr);
    WindowsVersion v = GetWindowsVersion();
    EXPECT_EQ(v.major, 5);
    EXPECT_EQ(v.minor, 1);
    EXPECT_EQ(v.build, 2600);
    EXPECT_TRUE(v.IsNt());

    winver.Set("4.10.2222.1;A");
    v = GetWindowsVersion();
    EXPECT_EQ(v.major, 4);
    EXPECT_EQ(v.minor, 10);
    EXPECT_EQ(v.build, 2222);
    EXPECT_EQ(v.platformId, WindowsVersion::kPlatformWindows);
    EXPECT_EQ(v.servicePack, "A");
    winver.Set("garbage");
    EXPECT_EQ(GetWindowsVersion().major, 5) << "a bad value keeps the default";

    WindowsVersion set;
    set.major = 6;
    // The environment still holds the malformed text here, so the 6 can come from the override
    // alone.
    SetWindowsVersion(&set);
    EXPECT_EQ(GetWindowsVersion().major, 6);
    // Null withdraws the override; leaving it set would carry the 6 into later calls in this
    // process.
    SetWindowsVersion(nullptr);
    winver.Unset();
    EXPECT_EQ(GetWindowsVersion().major, 5);
}

TEST(WindowsVersion, Parse)
{
    // Parts left out have defaults: "5.1" gives build 0 and platform 2.
    struct Case
    {
        const char* text;
        bool ok;
        int major, minor, build, platform;
        const char* sp;
    } cases[] = {
        {"5.1", true, 5, 1, 0, 2, ""},
        {"5.0.2195.2;Service Pack 4", true, 5, 0, 2195, 2, "Service Pack 4"},
        {"4.90.3000.1", true, 4, 90, 3000, 1, ""},
        {"5", false, 0, 0, 0, 0, ""},
        {"5.1.", false, 0, 0, 0, 0, ""},
        {"5.1.2600.3", false, 0, 0, 0, 0, ""},
        {"5.1.2600.2.7", false, 0, 0, 0, 0, ""},
        {"5.x", false, 0, 0, 0, 0, ""},
        {"99999999999.1", false, 0, 0, 0, 0, ""},
        {"", false, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        WindowsVersion v;
        ASSERT_EQ(ParseWindowsVersion(c.text, v), c.ok);
        // Rows that must fail hold filler zeros, so their fields are not compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(v.major, c.major);
        EXPECT_EQ(v.minor, c.minor);
        EXPECT_EQ(v.build, c.build);
        EXPECT_EQ(v.platformId, c.platform);
        EXPECT_EQ(v.servicePack, c.sp);
    }
}
