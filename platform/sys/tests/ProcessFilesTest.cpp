/*
 * Checks which files a running process holds, with the helper program as the holder. The helper
 * keeps one file open and another only mapped, and logs "ready" once both are in place, so the
 * questions must wait for that line. Files are matched by identity and not by path, which the
 * tests show by linking, renaming and replacing them while they are held.
 */
#include "HelperProcess.h"

#include "platform/base/Files.h"
#include "platform/sys/ProcessFiles.h"
#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace platform;

TEST(ProcessFiles, OpenAndMappedFilesOfAChildAreFoundByIdentity)
{
    const std::string dir = JoinPath(RootDir(), "held");
    test::RemoveTree(dir);
    ASSERT_TRUE(MakeDirectories(dir));
    const std::string open = JoinPath(dir, "rechnung.log");
    const std::string mapped = JoinPath(dir, "Ravik.so");
    const std::string other = JoinPath(dir, "other.dat");
    const std::string log = JoinPath(dir, "hold.log");
    for (const std::string& path : {open, mapped, other})
        ASSERT_TRUE(AtomicReplace(path, "some bytes"));

    HelperProcess holder({"hold", open, mapped, log});
    ASSERT_TRUE(holder.Started());
    ASSERT_TRUE(WaitForLine(log, "ready"));

    EXPECT_TRUE(ProcessFiles::Holds(holder.Pid(), open)) << "an open descriptor";
    EXPECT_TRUE(ProcessFiles::Holds(holder.Pid(), mapped)) << "a mapping without descriptor";
    EXPECT_TRUE(ProcessFiles::Holds(holder.Pid(), SYS_HELPER)) << "the program itself";
    EXPECT_FALSE(ProcessFiles::Holds(holder.Pid(), other));
    EXPECT_FALSE(ProcessFiles::Holds(holder.Pid(), JoinPath(dir, "missing")));

    // another name of the same file still matches; a new file under the old name does not
    const std::string linked = JoinPath(dir, "RAVIK.SO");
    // A hard link is a second name for the same inode, so it has to match the mapping made through
    // the first name.
    ASSERT_EQ(::link(mapped.c_str(), linked.c_str()), 0);
    EXPECT_TRUE(ProcessFiles::Holds(holder.Pid(), linked));
    ASSERT_TRUE(RenameFile(open, JoinPath(dir, "moved.log")));
    // The old path now leads to a different file, while the helper's descriptor stays with the
    // renamed one.
    ASSERT_TRUE(AtomicReplace(open, "a new file"));
    EXPECT_TRUE(ProcessFiles::Holds(holder.Pid(), JoinPath(dir, "moved.log")));
    EXPECT_FALSE(ProcessFiles::Holds(holder.Pid(), open));

    std::vector<FileIdentity> held;
    ASSERT_TRUE(ProcessFiles::Held(holder.Pid(), held));
    // The order matters for the next check too: adjacent_find sees duplicates only when equal
    // entries are neighbours.
    EXPECT_TRUE(std::is_sorted(held.begin(), held.end()));
    EXPECT_EQ(std::adjacent_find(held.begin(), held.end()), held.end()) << "each file once";
}

TEST(ProcessFiles, AProcessThatIsGoneHoldsNothing)
{
    const std::string log = JoinPath(RootDir(), "gone.log");
    RemoveFile(log);
    // Kept outside the block, because the helper's destructor kills and reaps the process and the
    // pid is needed afterwards.
    int pid = 0;
    {
        HelperProcess sleeper({"sleep", log});
        ASSERT_TRUE(WaitForLine(log, "ready"));
        pid = sleeper.Pid();
        EXPECT_TRUE(ProcessFiles::Holds(pid, SYS_HELPER));
    }
    // Starts with an entry so that an empty list proves that Held clears it even when it fails.
    std::vector<FileIdentity> held{{1, 2}};
    EXPECT_FALSE(ProcessFiles::Held(pid, held));
    EXPECT_TRUE(held.empty());
    EXPECT_FALSE(ProcessFiles::Holds(pid, SYS_HELPER));
    EXPECT_FALSE(ProcessFiles::Held(0, held));
}
