/*
 * Exercises the file helpers on a real file system: copying, renaming, times, listing, removing
 * folders and file identity. Each test works in its own folder, which SetUp empties and makes
 * anew, and reaches it through the short helpers of the fixture. Failing calls are followed by
 * checks that the files already there are unchanged.
 */
#include "platform/base/Files.h"
#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace
{
// A fresh folder of its own below the test root for each test.
class FileOps : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The folder bears the name of the running test, so two tests of this fixture do not meet
        // in one folder.
        m_dir = JoinPath(RootDir(), testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run left behind; List compares the whole folder and would show
        // it.
        test::RemoveTree(m_dir);
        ASSERT_TRUE(MakeDirectories(m_dir));
    }
    std::string Path(const std::string& name) const { return JoinPath(m_dir, name); }
    std::string Read(const std::string& name) const
    {
        std::string data;
        // The marker tells a missing file from an empty one, which reads as "".
        return ReadWholeFile(Path(name), data) ? data : "<missing>";
    }
    void Write(const std::string& name, const std::string& data, unsigned mode = 0644)
    {
        // A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(AtomicReplace(Path(name), data, mode));
    }
    std::vector<FolderEntry> List() const
    {
        std::vector<FolderEntry> entries;
        EXPECT_TRUE(ListFolder(m_dir, entries));
        return entries;
    }

    std::string m_dir;
};

unsigned ModeOf(const std::string& path)
{
    struct stat st
    {
    };
    // Keeps the permission bits and drops the file type; a file that cannot be examined gives 0,
    // which no test here expects.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}
} // namespace

TEST_F(FileOps, CopyReplacesTheTargetAndKeepsModeAndTime)
{
    // The explicit length of 16 carries the zero byte and the text after it; built from the
    // literal alone, the string would end at "records".
    Write("source.log", std::string("records\0and more", 16), 0600);
    ASSERT_TRUE(SetModificationTime(Path("source.log"), 1100000000));
    // Longer than the 16 bytes copied over it, so a copy that failed to shorten the target would
    // show a leftover tail.
    Write("target.log", "an older and longer file that the copy replaces");
    ASSERT_TRUE(CopyFile(Path("source.log"), Path("target.log")));
    EXPECT_EQ(Read("target.log"), std::string("records\0and more", 16));
    EXPECT_EQ(Read("source.log"), std::string("records\0and more", 16));
    EXPECT_EQ(ModeOf(Path("target.log")), 0600u);
    int64_t seconds = 0;
    ASSERT_TRUE(GetModificationTime(Path("target.log"), seconds));
    EXPECT_EQ(seconds, 1100000000);
    ASSERT_TRUE(CopyFile(Path("source.log"), Path("new.log"))) << "a new target is made too";
    EXPECT_EQ(Read("new.log"), Read("source.log"));
}

TEST_F(FileOps, FailedCopyLeavesTheTargetAndNoTemporaryFile)
{
    Write("target.log", "kept");
    ASSERT_TRUE(MakeDirectories(Path("folder")));
    EXPECT_FALSE(CopyFile(Path("missing.log"), Path("target.log")));
    EXPECT_FALSE(CopyFile(Path("target.log"), Path("folder"))) << "a folder is not replaced";
    EXPECT_FALSE(CopyFile(Path("folder"), Path("copy"))) << "a folder is not copied";
    EXPECT_FALSE(CopyFile(Path("target.log"), Path("no/such/folder/x.log")));
    EXPECT_EQ(Read("target.log"), "kept");
    // The exact list proves that neither "copy" nor a temporary file was left by the four failed
    // copies.
    EXPECT_EQ(List(), (std::vector<FolderEntry>{{"folder", true}, {"target.log", false}}));
}

TEST_F(FileOps, RenameReplacesTheTarget)
{
    Write("tarif.sic", "new data");
    Write("tarif.dat", "old data");
    ASSERT_TRUE(RenameFile(Path("tarif.sic"), Path("tarif.dat")));
    EXPECT_EQ(Read("tarif.dat"), "new data");
    EXPECT_FALSE(FileExists(Path("tarif.sic")));
    // The source went away with the first rename, so the second must fail without harming the
    // target.
    EXPECT_FALSE(RenameFile(Path("tarif.sic"), Path("tarif.dat"))) << "nothing left to rename";
    EXPECT_EQ(Read("tarif.dat"), "new data");

    // A folder is refused on either side, as the source and as the target.
    ASSERT_TRUE(MakeDirectories(Path("folder")));
    EXPECT_FALSE(RenameFile(Path("folder"), Path("other")));
    EXPECT_FALSE(RenameFile(Path("tarif.dat"), Path("folder")));
    EXPECT_TRUE(IsDirectory(Path("folder")));
    EXPECT_EQ(Read("tarif.dat"), "new data");
}

TEST_F(FileOps, ModificationTimeRoundTrip)
{
    Write("a.gz", "x");
    // The values run from the epoch itself to 2147483647, the largest signed 32-bit time.
    for (int64_t seconds : {int64_t{0}, int64_t{1104537600}, int64_t{2147483647}})
    {
        ASSERT_TRUE(SetModificationTime(Path("a.gz"), seconds));
        int64_t read = -1;
        ASSERT_TRUE(GetModificationTime(Path("a.gz"), read));
        EXPECT_EQ(read, seconds);
    }
    int64_t read = -1;
    EXPECT_FALSE(GetModificationTime(Path("missing"), read));
    EXPECT_FALSE(SetModificationTime(Path("missing"), 5));
    EXPECT_FALSE(FileExists(Path("missing"))) << "setting the time makes no file";
}

TEST_F(FileOps, ListingShowsHiddenEntriesAndNoDots)
{
    Write("b.txt", "");
    Write(".hidden", "");
    ASSERT_TRUE(MakeDirectories(Path("sub/deeper")));
    ASSERT_TRUE(MakeDirectories(Path(".cache")));
    // The link points to a folder, yet the listing below expects false for it: the entry itself is
    // judged, not what it leads to. The comparison also fixes the order of the names.
    ASSERT_EQ(::symlink(Path("sub").c_str(), Path("link").c_str()), 0);
    EXPECT_EQ(List(), (std::vector<FolderEntry>{{".cache", true},
                                                {".hidden", false},
                                                {"b.txt", false},
                                                {"link", false},
                                                {"sub", true}}));
    // Starts with an entry so that the check below shows a failed listing empties the vector
    // rather than leaving old content.
    std::vector<FolderEntry> entries{{"stale", false}};
    EXPECT_FALSE(ListFolder(Path("missing"), entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(ListFolder(Path("b.txt"), entries)) << "a file is no folder";
}

TEST_F(FileOps, OnlyAnEmptyFolderIsRemoved)
{
    ASSERT_TRUE(MakeDirectories(Path("full/inner")));
    // "full" still holds "inner", so it can go only after the inner folder has been removed.
    EXPECT_FALSE(RemoveEmptyFolder(Path("full")));
    EXPECT_TRUE(RemoveEmptyFolder(Path("full/inner")));
    EXPECT_TRUE(RemoveEmptyFolder(Path("full")));
    EXPECT_FALSE(IsDirectory(Path("full")));
    Write("file", "");
    EXPECT_FALSE(RemoveEmptyFolder(Path("file")));
    EXPECT_TRUE(FileExists(Path("file")));
}

TEST_F(FileOps, IdentityFollowsTheFileNotTheName)
{
    Write("one", "1");
    Write("two", "2");
    FileIdentity one, two, linked, renamed;
    ASSERT_TRUE(IdentifyFile(Path("one"), one));
    ASSERT_TRUE(IdentifyFile(Path("two"), two));
    EXPECT_NE(one, two);
    // A hard link is a second name for the same file, so its identity must equal that of "one",
    // while "two" differs.
    ASSERT_EQ(::link(Path("one").c_str(), Path("hard").c_str()), 0);
    ASSERT_TRUE(IdentifyFile(Path("hard"), linked));
    EXPECT_EQ(linked, one);
    ASSERT_TRUE(RenameFile(Path("one"), Path("moved")));
    ASSERT_TRUE(IdentifyFile(Path("moved"), renamed));
    EXPECT_EQ(renamed, one);
    // After the rename the old name leads to no file, so identifying it fails although the file
    // lives on as "moved".
    EXPECT_FALSE(IdentifyFile(Path("one"), renamed));
}
