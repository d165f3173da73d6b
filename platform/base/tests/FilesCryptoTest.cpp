/*
 * Exercises the file helpers on real folders below RootDir(), and the digest and cipher code
 * against fixed expected values. The file tests write through AtomicReplace and then judge the
 * result from outside it, by reading the file back, by stat or by listing the folder. One of them
 * lets a forked child die in the middle of a write, so that the parent can look at what a killed
 * writer leaves. The crypto test needs no files; it feeds messages whole and in pieces and goes on
 * using the objects after Final.
 */
#include "platform/base/Crypto.h"
#include "platform/base/Files.h"

#include <gtest/gtest.h>

#include "platform/testsupport/ForkedChild.h"

#include <algorithm>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace platform;

TEST(Files, AtomicReplaceAppendAndRead)
{
    const std::string dir = JoinPath(RootDir(), "files");
    ASSERT_TRUE(MakeDirectories(dir));
    const std::string path = JoinPath(dir, "a.dat");
    std::string data;
    EXPECT_FALSE(ReadWholeFile(path, data));
    ASSERT_TRUE(AtomicReplace(path, "old", 0600));
    ASSERT_TRUE(AtomicReplace(path, std::string("new\0data", 8), 0600));
    ASSERT_TRUE(ReadWholeFile(path, data));
    EXPECT_EQ(data, std::string("new\0data", 8));
    struct stat st
    {
    };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(AppendAndFlush(path, "+more"));
    ASSERT_TRUE(ReadWholeFile(path, data));
    // The first eight bytes are "new", a zero byte and "data", so the appended text starts at
    // index 8. The file is now 13 bytes long, which the limit of 4 below refuses.
    EXPECT_EQ(data.substr(8), "+more");
    EXPECT_FALSE(ReadWholeFile(path, data, 4)); // larger than allowed
    EXPECT_FALSE(AtomicReplace(JoinPath(dir, "missing/b.dat"), "x"));
}

// Lists the folder in sorted order, since readdir promises none. Names that begin with a dot are
// passed over, which drops "." and ".." but would hide a temporary file named that way too. A
// folder that cannot be opened gives an empty list.
std::vector<std::string> FolderNames(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str()))
    {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Files, AWriterKilledWhileReplacingLeavesOnlyTheOldFile)
{
    const std::string dir = JoinPath(RootDir(), "killed");
    ASSERT_TRUE(MakeDirectories(dir));
    const std::string path = JoinPath(dir, "secret.dat");
    ASSERT_TRUE(AtomicReplace(path, "old", 0600));
    platform::test::ForkedChild child(
        [&](int, int report)
        {
            // Both limits are set in the child and leave the test process alone. The first keeps
            // the signal from writing a core file; the second lies far below the 1,048,576 bytes
            // of the replacement.
            const rlimit noCore{0, 0}, small{4096, 4096};
            setrlimit(RLIMIT_CORE, &noCore);
            setrlimit(RLIMIT_FSIZE, &small);
            signal(SIGXFSZ, SIG_DFL); // the write past the limit ends the process
            AtomicReplace(path, std::string(1 << 20, 'x'), 0600);
            // Reached only if AtomicReplace returned; the byte then makes Receive() give something
            // other than 0 and the test fails.
            if (write(report, "x", 1) != 1)
                _exit(1);
        });
    EXPECT_EQ(0, child.Receive()); // killed while writing
    child.Reap();
    EXPECT_EQ(std::vector<std::string>{"secret.dat"}, FolderNames(dir));
    std::string data;
    ASSERT_TRUE(ReadWholeFile(path, data));
    EXPECT_EQ("old", data);
}

TEST(Files, AtomicReplaceSweepsTemporaryFilesThatWritersLeft)
{
    const std::string dir = JoinPath(RootDir(), "files");
    ASSERT_TRUE(MakeDirectories(dir));
    struct Case
    {
        const char* name;
        bool old;
        bool swept;
    };
    const Case cases[] = {
        {"a.dat.tmpAb12Cd", true, true},   // left by a writer that died
        {"a.dat.tmpZz99Yy", false, false}, // may be a writer's at work
        {"a.dat.tmp", true, false},        {"a.dat.tmpAb12C-", true, false},
        {"b.dat.tmpAb12Cd", true, false},  {"a.dat.tmpAb12Cde", true, false},
    };
    for (const Case& c : cases)
    {
        const std::string path = JoinPath(dir, c.name);
        // The case names are written as targets of their own. None of them is another one's name
        // plus ".tmp" and six characters, so these writes do not sweep each other. The time is set
        // back afterwards, because writing gives a file the present time.
        ASSERT_TRUE(AtomicReplace(path, "left", 0600));
        const timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        if (c.old)
        {
            ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), hourAgo, 0));
        }
    }
    ASSERT_TRUE(AtomicReplace(JoinPath(dir, "a.dat"), "new", 0600));
    for (const Case& c : cases)
        EXPECT_EQ(!c.swept, FileExists(JoinPath(dir, c.name))) << c.name;
}

TEST(Files, PathHelpers)
{
    EXPECT_EQ(JoinPath("/opt/dalvano/", "\\Feiertags.dat"), "/opt/dalvano/Feiertags.dat");
    EXPECT_EQ(NativePath("a\\b\\c"), "a/b/c");
    EXPECT_EQ(DirName("/a/b/c.txt"), "/a/b");
    EXPECT_EQ(BaseName("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(DirName("c.txt"), "");
}

TEST(Crypto, KnownAnswers)
{
    EXPECT_EQ(HexLower(Md5Of("abc")), "900150983cd24fb0d6963f7d28e17f72");
    // piece by piece; Reset drops what came before, Final starts anew
    Md5 md;
    md.Update("xyz", 3);
    md.Reset();
    md.Update("a", 1);
    md.Update("bc", 2);
    EXPECT_EQ(HexLower(md.Final()), "900150983cd24fb0d6963f7d28e17f72");
    md.Update("", 0);
    EXPECT_EQ(HexLower(md.Final()), "d41d8cd98f00b204e9800998ecf8427e");
    // FIPS 180 examples, the second over two blocks
    EXPECT_EQ(HexLower(Sha1Of("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // 56 bytes plus the padding byte and the 8-byte length make 65, one more than a 64-byte block
    // holds.
    EXPECT_EQ(HexLower(Sha1Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(HexLower(Sha1Of("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    const uint8_t bytes[] = {0x00, 0xff, 0x10}; // a zero byte does not end the data
    EXPECT_EQ(HexLower(Sha1Of(bytes, sizeof bytes)), "a14c2fba17201c1ead45b6c4af4409fbfc16ba8a");
    EXPECT_EQ(HexLower(Sha256Of("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // piece by piece, across a block's end, and again after Final
    Sha256 sha;
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    for (int round = 0; round < 2; ++round)
    {
        sha.Update(twoBlocks.data(), 5);
        sha.Update(twoBlocks.data() + 5, twoBlocks.size() - 5);
        EXPECT_EQ(HexLower(sha.Final()),
                  "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    }
    // RFC 2104 test case 2
    EXPECT_EQ(HexLower(HmacMd5("Jefe", "what do ya want for nothing?")),
              "750c783e6ab0b503eaa86e310a5db738");
    // RC4 with key "Key" over "Plaintext"
    const std::string key = "Key", text = "Plaintext";
    uint8_t out[9];
    Rc4(reinterpret_cast<const uint8_t*>(key.data()), key.size(),
        reinterpret_cast<const uint8_t*>(text.data()), out, text.size());
    EXPECT_EQ(HexLower(out, 9), "bbf316e8d940af0ad3");
}
