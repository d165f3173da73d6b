// A test run once more in a program of its own runs there also when the
// test program runs as one part of the whole program (GoogleTest's shards,
// which the child must not inherit: it would run no test and pass).
#include "platform/base/Files.h"
#include "platform/testsupport/ScopedEnv.h"
#include "platform/wx/tests/support/WindowTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

TEST(TestInChild, RunsAlsoWhenTheParentRunsAsAPartOfTheWholeProgram)
{
    if (platform::test::InChildRun())
    {
        std::ofstream(std::getenv("DALVANO_CHILD_RAN")) << "ran";
        return;
    }
    const std::string ran = std::string(std::getenv("DALVANO_ROOT")) + "/child-ran";
    platform::test::ScopedEnv total("GTEST_TOTAL_SHARDS", "3");
    platform::test::ScopedEnv index("GTEST_SHARD_INDEX", "2");
    EXPECT_EQ(platform::test::RunTestInChild({{"DALVANO_CHILD_RAN", ran.c_str()}}), 0);
    EXPECT_TRUE(platform::FileExists(ran));
}
