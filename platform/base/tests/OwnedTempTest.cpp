#include "platform/base/OwnedTemp.h"

#include "platform/base/Files.h"
#include "platform/testsupport/ForkedChild.h"
#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

using namespace platform;

namespace
{
std::vector<std::string> Names(const std::string& dir)
{
    std::vector<FolderEntry> entries;
    ListFolder(dir, entries);
    std::vector<std::string> names;
    for (const FolderEntry& e : entries)
        names.push_back(e.name);
    return names;
}

// A writer in another process: opens its temporary file of the target,
// reports its name's first letter, then waits to be killed or let go.
std::unique_ptr<test::ForkedChild> Writer(const std::string& target)
{
    return std::make_unique<test::ForkedChild>(
        [target](int commands, int report)
        {
            OwnedTemp temp(target, "part");
            temp.Write("half", 4);
            const char ok = temp.IsOpen() ? 'o' : 'x';
            (void)::write(report, &ok, 1);
            char c = 0;
            (void)::read(commands, &c, 1);
        });
}
} // namespace

TEST(OwnedTemp, CommitReplacesTheTargetAndAFailedWriteLeavesNothing)
{
    test::TempRoot root;
    const std::string dir = root.File("install");
    ASSERT_TRUE(MakeDirectories(dir));
    const std::string target = dir + "/tarif.sic";
    ASSERT_TRUE(AtomicReplace(target, "old"));
    {
        OwnedTemp temp(target, "part");
        ASSERT_TRUE(temp.IsOpen());
        EXPECT_EQ(
            BaseName(temp.Path()).rfind("tarif.sic.part-" + std::to_string(::getpid()) + "-", 0),
            0u)
            << temp.Path();
        temp.SetDurable(true);
        ASSERT_TRUE(temp.Write("new", 3));
        EXPECT_EQ(temp.Size(), 3u);
        ASSERT_TRUE(temp.Commit(0640));
    }
    std::string text;
    ASSERT_TRUE(ReadWholeFile(target, text));
    EXPECT_EQ(text, "new");
    {
        OwnedTemp temp(target, "part");
        ASSERT_TRUE(temp.Write("never", 5));
    } // not committed
    EXPECT_EQ(Names(dir), std::vector<std::string>({"tarif.sic"})) << "nothing but the target";
}

TEST(OwnedTemp, TheNextWriterSweepsWhatAKilledOneLeftButNotWhatALiveOneWrites)
{
    test::TempRoot root;
    const std::string dir = root.File("install");
    ASSERT_TRUE(MakeDirectories(dir));
    const std::string target = dir + "/tarif.sic";

    auto killed = Writer(target);
    ASSERT_EQ(killed->Receive(), 'o');
    killed->Kill();
    const std::vector<std::string> left = Names(dir);
    ASSERT_EQ(left.size(), 1u) << "the killed writer left its file";
    // the pid of a writer that is gone, for names that only look alike
    const std::string dead = left[0].substr(15, left[0].rfind('-') - 15);
    // what is not of the pattern stays: another tag, another target, a foreign name
    const std::vector<std::string> others = {
        "tarif.dat.part-" + dead + "-ABCDEF", "tarif.sic.part-" + dead + "-ABCDEFG",
        "tarif.sic.part-ABCDEF", "tarif.sic.tmp-" + dead + "-ABCDEF"};
    for (const std::string& other : others)
        ASSERT_TRUE(AtomicReplace(dir + "/" + other, "x"));

    // the next writer, in another process that goes on writing
    auto live = Writer(target);
    ASSERT_EQ(live->Receive(), 'o');
    std::vector<std::string> names = Names(dir);
    ASSERT_EQ(names.size(), 5u) << "the killed writer's file is gone";
    EXPECT_EQ(std::count(names.begin(), names.end(), left[0]), 0);
    {
        OwnedTemp next(target, "part");
        ASSERT_TRUE(next.IsOpen());
        EXPECT_EQ(Names(dir).size(), 6u) << "the live writer's file is kept";
    }
    EXPECT_EQ(SweepOwnedTemps(target, "part"), 0) << "the live writer still runs";
    live->Kill();
    EXPECT_EQ(SweepOwnedTemps(target, "part"), 1);
    EXPECT_EQ(Names(dir), others);
}
