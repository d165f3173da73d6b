#include "platform/base/OwnedTemp.h"

#include "platform/base/Files.h"
#include "platform/testsupport/ForkedChild.h"
#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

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

TEST(OwnedTemp, ACopyKilledOnItsWayLeavesATemporaryThatTheNextCopySweeps)
{
    test::TempRoot root;
    const std::string dir = root.File("export");
    ASSERT_TRUE(MakeDirectories(dir));
    const std::string source = root.File("rechnung.log");
    const std::string target = dir + "/rechnung.log";
    ASSERT_TRUE(AtomicReplace(source, std::string(1u << 20, 'r')));
    // the copy is killed once its file has grown past 64 KiB
    test::ForkedChild killed(
        [&](int, int)
        {
            const struct rlimit limit = {64u << 10, 64u << 10};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            CopyFile(source, target);
        });
    killed.Reap();
    const std::vector<std::string> left = Names(dir);
    ASSERT_EQ(left.size(), 1u) << "the killed copy left its file";
    EXPECT_EQ(left[0].rfind("rechnung.log.tmp-", 0), 0u) << left[0] << ": names its writer";

    ASSERT_TRUE(CopyFile(source, target));
    EXPECT_EQ(Names(dir), std::vector<std::string>{"rechnung.log"});
    EXPECT_EQ(FileSize(target), 1 << 20);
}

TEST(OwnedTemp, TemporariesOfEarlierVersionsGoOnceNobodyHoldsThemOrWroteToThemForAMinute)
{
    test::TempRoot root;
    const std::string dir = root.File("inst");
    ASSERT_TRUE(MakeDirectories(dir));
    const auto make = [&](const std::string& name, bool stale)
    {
        ASSERT_TRUE(AtomicReplace(dir + "/" + name, "x"));
        if (stale)
        {
            ASSERT_TRUE(SetModificationTime(dir + "/" + name, std::time(nullptr) - 120));
        }
    };
    // a writer of an earlier version that still runs holds its file open
    make("tarif.dat.part-Held01", true);
    test::ForkedChild holder(
        [&](int commands, int report)
        {
            const int fd = ::open((dir + "/tarif.dat.part-Held01").c_str(), O_RDONLY);
            const char ok = fd >= 0 ? 'o' : 'x';
            (void)!::write(report, &ok, 1);
            char c = 0;
            (void)!::read(commands, &c, 1);
        });
    ASSERT_EQ(holder.Receive(), 'o');
    // a writer of this version that is gone, and one that runs
    test::ForkedChild gone([](int, int) {});
    gone.Reap();
    const std::string dead = std::to_string(gone.Pid());
    const std::string alive = std::to_string(holder.Pid());
    const std::vector<std::string> swept = {"Dalvano.tmpA1b2C3", "tarif.dat.part-Z9y8X7",
                                            "tarif.dat.new-" + dead + "-ABCDEF",
                                            "a.dll.old-" + dead + "-abcdef"};
    const std::vector<std::string> kept = {"tarif.dat.part-Held01", // held open
                                           "tarif.dat.part-Fresh1", // written to a moment ago
                                           "readme.part",           // might be anybody's
                                           "tarif.dat.new-" + alive + "-ABCDEF", // its writer runs
                                           "a.dll.tmp-ABCDEF", // not a name of ours
                                           "readme.txt"};
    for (const std::string& name : swept)
        make(name, true);
    for (const std::string& name : kept)
        if (name != "tarif.dat.part-Held01") // a new file would not be the one held
            make(name, name != "tarif.dat.part-Fresh1");

    EXPECT_EQ(SweepAbandonedTemps(dir), static_cast<int>(swept.size()));
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir), expected);

    // beside one target the bare earlier name goes too
    make("readme.part", true);
    EXPECT_EQ(SweepOldTemps(dir + "/readme"), 1);
    EXPECT_EQ(SweepOldTemps(dir + "/tarif.dat"), 0) << "held or fresh";
    holder.Send('g');
    holder.Reap();
    EXPECT_EQ(SweepOldTemps(dir + "/tarif.dat"), 1) << "let go";
}
