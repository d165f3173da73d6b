#include <gtest/gtest.h>

#include "platform/testsupport/TempRoot.h"

// Every test process works in a root of its own, so tests run in parallel and
// never touch the user's files.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    platform::test::TempRoot root;
    return RUN_ALL_TESTS();
}
