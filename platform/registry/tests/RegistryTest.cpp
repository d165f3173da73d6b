/*
 * Checks the registry through its two interfaces, the RegistryKey handles and the one-call
 * functions of Registry, often writing through one and reading through the other to show that both
 * reach the same store. The tests go from plain round trips through access rights, enumeration and
 * deletion to size bounds, and end with writers and readers in other processes. Each test starts
 * from an empty store in a temporary root of its own, so a key must be created or written before
 * it can be opened.
 */
#include "platform/registry/Registry.h"

#include "platform/base/Files.h"
#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

using namespace platform;

namespace
{
class RegistryTest : public testing::Test
{
  protected:
    // GoogleTest builds a new fixture object for each test, so the root is new each time as well;
    // that is why a test can expect even "Software" to be missing at its start.
    test::TempRoot m_root;
};

const char* const kProduct = "Software\\KORVX\\Dalvano";
} // namespace

TEST_F(RegistryTest, KeysAndValuesRoundTrip)
{
    RegistryKey key;
    EXPECT_EQ(RegistryKey::Open(RegRoot::CurrentUser, kProduct, RegAccess::Read, key),
              RegResult::NotFound);
    bool created = false;
    ASSERT_EQ(RegistryKey::Create(RegRoot::CurrentUser, kProduct, key, &created),
              RegResult::Success);
    EXPECT_TRUE(created);
    EXPECT_EQ(key.Path(), kProduct);
    // The second spelling differs in case and has a backslash at either end, yet it must lead to
    // the key made above.
    ASSERT_EQ(
        RegistryKey::Create(RegRoot::CurrentUser, "\\SOFTWARE\\korvx\\Dalvano\\", key, &created),
        RegResult::Success);
    EXPECT_FALSE(created) << "key names compare without regard to case";
    // the same path under the other root is another key
    EXPECT_FALSE(Registry::KeyExists(RegRoot::LocalMachine, kProduct));

    // Five bytes with a control character, a backslash and bytes above 0x7f: a value name is taken
    // as raw bytes and, unlike a key path, is not split at the backslash.
    const std::string binaryName("\x9c\x01\\*\xff", 5);
    // The length is given because the data hold zeros; built from the pointer alone, the string
    // would end after "a".
    const std::string binaryData("a\0b\0", 4);
    ASSERT_EQ(key.SetText("CurrentTarif", "01.02.2003"), RegResult::Success);
    ASSERT_EQ(key.SetNumber("HintNrLink", 0x10407), RegResult::Success);
    ASSERT_EQ(key.SetBinary(binaryName, binaryData), RegResult::Success);
    ASSERT_EQ(key.SetText("Empty", ""), RegResult::Success);

    // Written through the handle as "CurrentTarif" and read here by path in lower case, so value
    // names ignore case too and the two interfaces share their data.
    std::string text;
    EXPECT_EQ(Registry::ReadText(RegRoot::CurrentUser, kProduct, "currenttarif", text),
              RegResult::Success);
    EXPECT_EQ(text, "01.02.2003");
    uint32_t number = 0;
    EXPECT_EQ(key.QueryNumber("HintNrLink", number), RegResult::Success);
    EXPECT_EQ(number, 0x10407u);
    EXPECT_EQ(key.QueryNumber("CurrentTarif", number), RegResult::WrongType);
    std::string data;
    RegType type = RegType::None;
    EXPECT_EQ(key.QueryData(binaryName, data, &type), RegResult::Success);
    EXPECT_EQ(data, binaryData);
    EXPECT_EQ(type, RegType::Binary);
    EXPECT_EQ(key.QueryData("Empty", data), RegResult::Success);
    EXPECT_EQ(data, "");
    EXPECT_EQ(key.QueryText("Missing", text), RegResult::NotFound);

    // buffer protocol: size query, too small, exact
    size_t size = 0;
    // A null buffer asks for the size alone: 10 bytes for "01.02.2003", with no terminating zero
    // counted.
    EXPECT_EQ(key.QueryValue("CurrentTarif", &type, nullptr, &size), RegResult::Success);
    EXPECT_EQ(size, 10u);
    char buf[16] = "untouched";
    // The size goes in as the buffer's room and comes back as the room needed: 4 in, 10 out. The
    // buffer stays as it was, so a caller can enlarge it and ask again.
    size = 4;
    EXPECT_EQ(key.QueryValue("CurrentTarif", nullptr, buf, &size), RegResult::MoreData);
    EXPECT_EQ(size, 10u);
    EXPECT_STREQ(buf, "untouched");
    size = sizeof buf;
    EXPECT_EQ(key.QueryValue("CurrentTarif", nullptr, buf, &size), RegResult::Success);
    // The text is built from the returned size, since the 10 bytes are not promised to end in a
    // zero.
    EXPECT_EQ(std::string(buf, size), "01.02.2003");
    // The last argument bounds the length the caller accepts: 9 is one less than the text's 10
    // bytes, so the call fails rather than cutting the text short.
    EXPECT_EQ(key.QueryText("CurrentTarif", text, 9), RegResult::MoreData);

    // a text written with its terminating zero reads without it
    ASSERT_EQ(key.SetValue("Path", RegType::Text, "c:\\x", 5), RegResult::Success);
    // Four characters and the zero were stored as 5 bytes; the reader gets the four back.
    EXPECT_EQ(key.QueryText("Path", text), RegResult::Success);
    EXPECT_EQ(text, "c:\\x");

    // replacing keeps the value's place and its first spelling
    ASSERT_EQ(key.SetText("CURRENTTARIF", "02.02.2003"), RegResult::Success);
    std::vector<std::string> names;
    // Values come in the order they were first written, not sorted as sub-key names are.
    ASSERT_EQ(key.ValueNames(names), RegResult::Success);
    EXPECT_EQ(names, (std::vector<std::string>{"CurrentTarif", "HintNrLink", binaryName, "Empty",
                                               "Path"}));

    EXPECT_EQ(key.DeleteValue("hintnrlink"), RegResult::Success);
    EXPECT_EQ(key.DeleteValue("HintNrLink"), RegResult::NotFound);
    // The key itself is missing under this root, which gives the same result as a missing value in
    // an existing key.
    EXPECT_EQ(Registry::DeleteValue(RegRoot::LocalMachine, kProduct, "x"), RegResult::NotFound);
}

TEST_F(RegistryTest, ReadHandleAndReadingCreateNothing)
{
    std::string text;
    EXPECT_EQ(Registry::ReadText(RegRoot::CurrentUser, kProduct, "CurrentTarif", text),
              RegResult::NotFound);
    // Neither the read nor a failed lookup may leave a parent key behind, so the topmost part of
    // the path is asked for.
    EXPECT_FALSE(Registry::KeyExists(RegRoot::CurrentUser, "Software"));
    // Unlike reading, writing by path makes the missing keys on the way.
    ASSERT_EQ(Registry::WriteText(RegRoot::CurrentUser, kProduct, "A", "1"), RegResult::Success);
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Open(RegRoot::CurrentUser, kProduct, RegAccess::Read, key),
              RegResult::Success);
    // The store itself can be written here; it is the access the handle was opened with that
    // refuses changes.
    EXPECT_EQ(key.SetText("A", "2"), RegResult::AccessDenied);
    EXPECT_EQ(key.DeleteValue("A"), RegResult::AccessDenied);
    RegistryKey sub;
    EXPECT_EQ(key.CreateSubKey("Sub", sub), RegResult::AccessDenied);
    // Reads by path instead of through the handle, to show that the refused calls left the stored
    // value alone.
    EXPECT_EQ(Registry::ReadText(RegRoot::CurrentUser, kProduct, "A", text), RegResult::Success);
    EXPECT_EQ(text, "1");
}

TEST_F(RegistryTest, EnumerateAndDeleteTrees)
{
    RegistryKey base;
    ASSERT_EQ(RegistryKey::Create(RegRoot::LocalMachine, kProduct, base), RegResult::Success);
    RegistryKey sub;
    // The one handle is bound anew on each pass and ends on "Gamma". The third name also makes
    // "beta" and "inner" on its way, so base gets four direct sub-keys from the four calls.
    for (const char* name : {"zeta", "Alpha", "beta\\inner\\deep", "Gamma"})
        ASSERT_EQ(base.CreateSubKey(name, sub), RegResult::Success);
    ASSERT_EQ(sub.SetText("Path", "x"), RegResult::Success); // the handle of "Gamma"

    std::vector<std::string> names;
    ASSERT_EQ(base.SubKeyNames(names), RegResult::Success);
    // Sorted without regard to case: by bytes, "Gamma" would come before "beta".
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Gamma", "zeta"}));
    std::string name;
    EXPECT_EQ(base.EnumSubKey(1, name), RegResult::Success);
    EXPECT_EQ(name, "beta");
    // Four sub-keys have the indexes 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(base.EnumSubKey(4, name), RegResult::NoMoreItems);

    // DeleteSubKey takes only a key without sub-keys; "beta" still has "inner". The next call
    // removes "deep" alone, so "beta" and "inner" stay for the tree walk below.
    EXPECT_EQ(base.DeleteSubKey("beta"), RegResult::HasSubKeys);
    EXPECT_EQ(base.DeleteSubKey("beta\\inner\\deep"), RegResult::Success);
    EXPECT_EQ(base.DeleteSubKey("nothing"), RegResult::NotFound);

    // deleting by index 0 until nothing is left, as a tree walk does
    int deleted = 0;
    // Each deletion moves the next key to index 0. The bound of 10 ends the loop should a deletion
    // report success without removing anything.
    while (base.EnumSubKey(0, name) == RegResult::Success && deleted < 10)
    {
        ASSERT_EQ(base.DeleteTree(name), RegResult::Success);
        ++deleted;
    }
    // Alpha, beta, Gamma and zeta; "inner" went with the tree of "beta" and is not counted.
    EXPECT_EQ(deleted, 4);
    // The key was deleted through base while this handle stayed open. The handle must notice, and
    // the write after it must not bring the key back.
    EXPECT_EQ(sub.QueryText("Path", name), RegResult::NotFound) << "handle of a deleted key";
    EXPECT_EQ(sub.SetText("Path", "y"), RegResult::NotFound);

    // values by index while deleting
    for (const char* v : {"a", "b", "c"})
        ASSERT_EQ(base.SetText(v, v), RegResult::Success);
    RegType type = RegType::None;
    std::string data;
    ASSERT_EQ(base.EnumValue(2, name, &type, &data), RegResult::Success);
    EXPECT_EQ(name + data, "cc");
    EXPECT_EQ(type, RegType::Text);
    // The counter runs on from the 4 keys above, so three values bring it to 7, and the bound is
    // raised to 20 to match.
    while (base.EnumValue(0, name) == RegResult::Success && deleted < 20)
    {
        ASSERT_EQ(base.DeleteValue(name), RegResult::Success);
        ++deleted;
    }
    EXPECT_EQ(deleted, 7);

    // A sibling of the product key, so that the tree deleted next has more than one branch.
    ASSERT_EQ(Registry::WriteText(RegRoot::LocalMachine, "Software\\KORVX\\Other", "v", "1"),
              RegResult::Success);
    EXPECT_EQ(Registry::DeleteKeyTree(RegRoot::LocalMachine, "Software\\KORVX"),
              RegResult::Success);
    EXPECT_FALSE(Registry::KeyExists(RegRoot::LocalMachine, kProduct));
    EXPECT_TRUE(Registry::KeyExists(RegRoot::LocalMachine, "Software"));
    // An empty path means the root itself, which cannot be deleted.
    EXPECT_EQ(Registry::DeleteKeyTree(RegRoot::LocalMachine, ""), RegResult::AccessDenied);
    EXPECT_EQ(Registry::DeleteKeyTree(RegRoot::LocalMachine, "Software\\KORVX"),
              RegResult::NotFound);
    EXPECT_EQ(Registry::WriteText(RegRoot::CurrentUser, std::string(256, 'k'), "v", "1"),
              RegResult::InvalidArgument);
}

TEST_F(RegistryTest, StoreFileIsPrivateAndReadOnlyStoreRefusesWrites)
{
    ASSERT_EQ(Registry::WriteText(RegRoot::LocalMachine, "Software\\KORVX\\Dalvano2.0", "PATH",
                                  "/opt/dalvano"),
              RegResult::Success);
    const std::string path = Registry::StorePath();
    EXPECT_EQ(path, m_root.File("registry.db"));
    struct stat st
    {
    };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries; what is left must be read and
    // write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_EQ(chmod(path.c_str(), 0400), 0);
    EXPECT_EQ(Registry::WriteText(RegRoot::CurrentUser, kProduct, "A", "1"),
              RegResult::AccessDenied);
    EXPECT_EQ(Registry::DeleteKeyTree(RegRoot::LocalMachine, "Software"), RegResult::AccessDenied);
    RegistryKey key;
    // Write access is refused when the key is opened, not at the first write through the handle.
    EXPECT_EQ(RegistryKey::Open(RegRoot::LocalMachine, "Software\\KORVX\\Dalvano2.0",
                                RegAccess::Write, key),
              RegResult::AccessDenied);
    ASSERT_EQ(RegistryKey::Open(RegRoot::LocalMachine, "Software\\KORVX\\Dalvano2.0",
                                RegAccess::Read, key),
              RegResult::Success);
    std::string text;
    EXPECT_EQ(key.QueryText("PATH", text), RegResult::Success);
    EXPECT_EQ(text, "/opt/dalvano");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    // The same process writes again once the mode is restored, so an earlier refusal must not be
    // remembered.
    EXPECT_EQ(Registry::WriteText(RegRoot::CurrentUser, kProduct, "A", "1"), RegResult::Success);
}

TEST_F(RegistryTest, TextsOverTheBoundAreRefusedSoEveryTextReadsBack)
{
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Create(RegRoot::CurrentUser, kProduct, key), RegResult::Success);
    // Exactly at the bound, which is still accepted; the two attempts below are one byte longer.
    const std::string longest(kMaxTextBytes, 't');
    ASSERT_EQ(key.SetText("Reporting", longest), RegResult::Success);
    EXPECT_EQ(Registry::WriteText(RegRoot::CurrentUser, kProduct, "Reporting", longest + "u"),
              RegResult::InvalidArgument);
    // The extra byte is the string's own terminating zero, so the read stays within its storage.
    // At this length even that zero counts against the bound.
    EXPECT_EQ(key.SetValue("Reporting", RegType::Text, longest.data(), longest.size() + 1),
              RegResult::InvalidArgument);
    std::string text;
    // The refused writes must leave the earlier text in place, neither replaced nor cut.
    ASSERT_EQ(Registry::ReadText(RegRoot::CurrentUser, kProduct, "Reporting", text),
              RegResult::Success);
    EXPECT_EQ(text, longest);
    // binary data are not texts
    EXPECT_EQ(key.SetBinary("Blob", longest + "u"), RegResult::Success);
}

TEST_F(RegistryTest, CreateValueKeepsWhatIsThere)
{
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Create(RegRoot::CurrentUser, kProduct, key), RegResult::Success);
    struct Case
    {
        const char* before; // nullptr: missing
        // An existing value is kept when it has at least this many bytes; a shorter one counts as
        // missing.
        size_t keepFrom;
        bool created;
        const char* after;
    };
    // With keepFrom 2, "o" (1 byte) is replaced by "new" and reported as created, while "ol" (2
    // bytes) stays. With 0 even the empty text stays, and only a missing value is created.
    const Case cases[] = {
        {nullptr, 0, true, "new"}, {"old", 0, false, "old"}, {"", 0, false, ""},
        {"o", 2, true, "new"},     {"ol", 2, false, "ol"},
    };
    for (const Case& c : cases)
    {
        (void)key.DeleteValue("Id"); // absent in the first case
        if (c.before)
        {
            ASSERT_EQ(key.SetText("Id", c.before), RegResult::Success);
        }
        // Starts as the opposite of what is expected, so a call that never sets it fails the
        // check.
        bool created = !c.created;
        EXPECT_EQ(key.CreateValue("Id", RegType::Text, "new", 3, c.keepFrom, &created),
                  RegResult::Success);
        EXPECT_EQ(created, c.created) << (c.before ? c.before : "missing") << " " << c.keepFrom;
        std::string text;
        ASSERT_EQ(key.QueryText("Id", text), RegResult::Success);
        EXPECT_EQ(text, c.after);
    }
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kCount = 1000;
    // both children start together, each on a connection of its own
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c)
    {
        // Nothing has used the registry in this process yet, so the children inherit no open
        // SQLite connection; SQLite does not allow one to be carried across a fork.
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0)
        {
            // The child must close its own copy of the write end, or its read below would never
            // see the end of the pipe.
            close(gate[1]);
            char b;
            // No byte is ever sent: read returns 0 once every write end is closed, which releases
            // both children together.
            if (read(gate[0], &b, 1) != 0)
                _exit(3);
            int failures = 0;
            for (int i = 0; i < kCount; ++i)
            {
                // The names of the two children never meet, so each lost write shows as a missing
                // name, not as an overwritten one.
                const std::string name = "p" + std::to_string(c) + "-" + std::to_string(i);
                if (Registry::WriteText(RegRoot::CurrentUser, kProduct, name, name) !=
                    RegResult::Success)
                    ++failures;
            }
            // _exit keeps the child from running on into the parent's checks and from running the
            // destructors of the test's objects.
            _exit(failures == 0 ? 0 : 1);
        }
    }
    close(gate[0]);
    close(gate[1]); // opens the gate
    for (pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The exit status means something only after a normal exit, so a child killed by a signal
        // fails here first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Open(RegRoot::CurrentUser, kProduct, RegAccess::Read, key),
              RegResult::Success);
    std::vector<std::string> names;
    ASSERT_EQ(key.ValueNames(names), RegResult::Success);
    std::set<std::string> unique(names.begin(), names.end());
    // Both sets of 1000 names must be there: 2000 in all.
    EXPECT_EQ(unique.size(), 2u * kCount);
    std::string text;
    EXPECT_EQ(key.QueryText("p1-999", text), RegResult::Success);
    EXPECT_EQ(text, "p1-999");
}

TEST_F(RegistryTest, TheStoresFilesOpenedElsewhereInTheProcessLeaveItWhole)
{
    ASSERT_EQ(Registry::WriteText(RegRoot::CurrentUser, kProduct, "a", "1"), RegResult::Success);
    // what a file dialog's type sniffing does to each file of a folder it
    // shows: an open and a close of another descriptor, which ends every lock
    // the process holds on that file
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    {
        const std::string path = RootDir() + "/registry.db" + suffix;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // Which of the side files exist depends on how SQLite keeps its journal, so a missing one
        // is passed over.
        if (fd < 0)
            continue;
        char head[64];
        EXPECT_GE(read(fd, head, sizeof head), 0);
        close(fd);
    }
    // another program reads the store and closes it, as the last one it
    // thinks; then it looks for what this process wrote since
    const std::string path = RootDir() + "/registry.db";
    // Returns 0 only if the Python process finds exactly one row of that name. The name is passed
    // as bytes because SQLite never treats a blob and a text as equal.
    auto other = [&](const char* name)
    {
        const std::string command =
            "python3 -c 'import sqlite3,sys; c=sqlite3.connect(sys.argv[1]);"
            " n=c.execute(\"SELECT count(*) FROM vals WHERE name=?\", (sys.argv[2].encode(),))"
            ".fetchone()[0]; c.close(); sys.exit(0 if n == 1 else 1)' '" +
            path + "' " + name;
        return std::system(command.c_str());
    };
    // Asserted before the second write: it shows that the other program can run and read the store
    // at all, and its close is what the next write has to survive.
    ASSERT_EQ(other("a"), 0);
    ASSERT_EQ(Registry::WriteText(RegRoot::CurrentUser, kProduct, "b", "2"), RegResult::Success);
    EXPECT_EQ(other("b"), 0) << "a write this process made is seen by the others";
    std::string a, b;
    // This process must still see both values, the one from before the other program's visit and
    // the one from after it.
    EXPECT_EQ(Registry::ReadText(RegRoot::CurrentUser, kProduct, "a", a), RegResult::Success);
    EXPECT_EQ(Registry::ReadText(RegRoot::CurrentUser, kProduct, "b", b), RegResult::Success);
    EXPECT_EQ(a + b, "12");
}
