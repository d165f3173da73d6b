#include <gtest/gtest.h>

#include "platform/testsupport/TestIsolation.h"

// Every test process works in a root of its own and every test in a fresh one,
// so tests run in parallel, in any order, and never touch the user's files.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new platform::test::TestIsolation);
    return RUN_ALL_TESTS();
}
