/*
 * Exercises CRegistry on a store under a temporary root and looks at the same values through
 * platform::Registry, which shows the raw stored form behind the class's conventions. The fixture
 * supplies one root and one object per test; a second object or a child process comes in where a
 * test needs another user of the same store. Besides round trips the tests pin down the failures:
 * refused sizes, buffers that are too small, a read-only store and a full disk.
 */
#include "config/Registry.h"

#include "platform/base/UserMessage.h"
#include "platform/testsupport/ForkedChild.h"
#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>

using platform::Registry;
using platform::RegResult;
using platform::RegRoot;

namespace
{
class CRegistryTest : public testing::Test
{
  protected:
    // Declared before m_reg, so the root is in place before the registry object is constructed and
    // outlasts it.
    platform::test::TempRoot m_root;
    CRegistry m_reg;
};
} // namespace

TEST_F(CRegistryTest, TextsKeepTheBlankConventionAndReadsCreateNothing)
{
    // A read that finds nothing must not create keys on its way: afterwards not even the topmost
    // one exists.
    EXPECT_FALSE(m_reg.ReadUserString("CurrentTarif"));
    EXPECT_FALSE(Registry::KeyExists(RegRoot::CurrentUser, "Software"));

    ASSERT_EQ(m_reg.WriteUserString("CurrentTarif", ""), 0);
    EXPECT_TRUE(Registry::KeyExists(RegRoot::CurrentUser, CRegistry::kUserKeyPath));
    std::string raw;
    // Read past the class on purpose, as ReadUserString would turn the stored blank back into an
    // empty text and hide it.
    ASSERT_EQ(
        Registry::ReadText(RegRoot::CurrentUser, CRegistry::kUserKeyPath, "CurrentTarif", raw),
        RegResult::Success);
    EXPECT_EQ(raw, " ");
    ASSERT_TRUE(m_reg.ReadUserString("CurrentTarif"));
    EXPECT_EQ(m_reg.GetValue(), "");

    // a value the user set to two blanks is no empty text
    ASSERT_EQ(RegResult::Success, Registry::WriteText(RegRoot::CurrentUser, CRegistry::kUserKeyPath,
                                                      "CheckTarif", "  "));
    ASSERT_TRUE(m_reg.ReadUserString("CheckTarif"));
    EXPECT_EQ(m_reg.GetValue(), "  ");

    EXPECT_FALSE(m_reg.ReadMachineString("PATH"));
    // CRegistry offers no writer for machine-wide texts, so the value is put there directly.
    ASSERT_EQ(
        RegResult::Success,
        Registry::WriteText(RegRoot::LocalMachine, CRegistry::kMachineKeyPath, "PATH", "/opt/d"));
    ASSERT_TRUE(m_reg.ReadMachineString("PATH"));
    EXPECT_EQ(m_reg.GetValue(), "/opt/d");

    EXPECT_TRUE(m_reg.DeleteUserValue("CurrentTarif"));
    // The result tells whether there was a value to delete, so the second call answers false.
    EXPECT_FALSE(m_reg.DeleteUserValue("CurrentTarif"));
    EXPECT_FALSE(m_reg.ReadUserString("CurrentTarif"));
}

TEST_F(CRegistryTest, LongTextsReadBackUpTo64KiBAndLongerOnesAreRefused)
{
    // The last size is the limit itself, 64 * 1024 = 65536 bytes. Its text stays in the store, and
    // the check after the refused write relies on finding it there.
    for (size_t size : {999u, 1000u, 5000u, 65536u})
    {
        const std::string text(size, 'r');
        ASSERT_EQ(m_reg.WriteUserString("Reporting", text), 0);
        ASSERT_TRUE(m_reg.ReadUserString("Reporting")) << size;
        EXPECT_EQ(m_reg.GetValue(), text);
    }
    // what was written always reads back: a longer text is not written at all
    EXPECT_NE(m_reg.WriteUserString("Reporting", std::string(65537, 'x')), 0);
    // "Pending" does not exist, so no kept text can explain why nothing is written; the size alone
    // refuses it, and the value must still be missing afterwards.
    EXPECT_NE(m_reg.CreateUserString("Pending", std::string(65537, 'x'), 1), 0);
    ASSERT_TRUE(m_reg.ReadUserString("Reporting"));
    EXPECT_EQ(m_reg.GetValue(), std::string(65536, 'r'));
    EXPECT_FALSE(m_reg.ReadUserString("Pending"));
}

TEST_F(CRegistryTest, CreateUserStringKeepsALongerText)
{
    struct Case
    {
        const char* stored; // nullptr: missing
        const char* read;
    };
    // With keepLonger 1 only a stored text of two or more bytes survives: "42" stays, "7" is
    // replaced. The row with one blank matters because that is how WriteUserString stores an empty
    // text.
    const Case cases[] = {{nullptr, "new"}, {"", "new"}, {" ", "new"}, {"7", "new"}, {"42", "42"}};
    for (const Case& c : cases)
    {
        // Removes what the round before left; the result is ignored because the first round has
        // nothing to delete.
        m_reg.DeleteUserValue("DefaultKey");
        if (c.stored)
        {
            ASSERT_EQ(Registry::WriteText(RegRoot::CurrentUser, CRegistry::kUserKeyPath,
                                          "DefaultKey", c.stored),
                      RegResult::Success);
        }
        // The answer is 0 whether the new text was written or the old one kept, so a caller has to
        // read the value back to learn which one stands.
        EXPECT_EQ(m_reg.CreateUserString("DefaultKey", "new", 1), 0);
        ASSERT_TRUE(m_reg.ReadUserString("DefaultKey"));
        EXPECT_EQ(m_reg.GetValue(), c.read) << (c.stored ? c.stored : "missing");
    }
}

TEST_F(CRegistryTest, BinaryValuesAndTheProtectedSubKey)
{
    unsigned char buf[8];
    // count carries the room in and the size out, so it has to be set again before each read;
    // after a miss it is 0 and would offer the next read no room.
    unsigned long count = sizeof buf;
    m_reg.ReadUserBinary(buf, &count, "DefaultBit");
    EXPECT_EQ(count, 0u);
    // The zeros inside the data show that the value is stored by its length and not cut at the
    // first zero byte.
    const unsigned char data[5] = {1, 0, 2, 0, 3};
    ASSERT_EQ(m_reg.WriteUserBinary(data, 5, "DefaultBit"), 0);
    count = sizeof buf;
    m_reg.ReadUserBinary(buf, &count, "DefaultBit");
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(std::memcmp(buf, data, 5), 0);
    // Five stored bytes do not go into four. The answer is 0, the same as for a missing value, so
    // the count alone cannot tell the two cases apart.
    count = 4; // too small
    m_reg.ReadUserBinary(buf, &count, "DefaultBit");
    EXPECT_EQ(count, 0u);

    const std::string sub =
        std::string(CRegistry::kUserKeyPath) + "\\" + CRegistry::kProtectedSubKey;
    // The plain binary write above has opened the product key but must not have created the sub
    // key; only then does the next read prove that it does so itself.
    EXPECT_FALSE(Registry::KeyExists(RegRoot::CurrentUser, sub));
    count = sizeof buf;
    m_reg.ReadProtectedBinary(buf, &count, "\x93\x11");
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(Registry::KeyExists(RegRoot::CurrentUser, sub)) << "the reader creates the sub key";
    ASSERT_EQ(m_reg.WriteProtectedBinary(data, 5, "\x93\x11"), 0);
    count = sizeof buf;
    m_reg.ReadProtectedBinary(buf, &count, "\x93\x11");
    EXPECT_EQ(count, 5u);

    // a store that refuses writes: every writer reports it
    ASSERT_EQ(chmod(Registry::StorePath().c_str(), 0400), 0);
    EXPECT_NE(m_reg.WriteProtectedBinary(data, 5, "\x93\x12"), 0);
    EXPECT_NE(m_reg.WriteUserString("A", "1"), 0);
    EXPECT_NE(m_reg.WriteUserBinary(data, 5, "B"), 0);
    count = sizeof buf;
    m_reg.ReadProtectedBinary(buf, &count, "\x93\x11");
    EXPECT_EQ(count, 5u) << "reading still works";
    // Gives the write permission back before the fixture takes the root down.
    chmod(Registry::StorePath().c_str(), 0600);
}

TEST_F(CRegistryTest, CryptTextKeepsFiftyCharactersAndNeedsTheSamePassphrase)
{
    // The text has 62 characters; the first 50 are the 26 small letters and the capitals up to
    // "X", so "YZ0123456789" is lost on the way.
    const std::string text60 = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char out[100];
    unsigned long count = sizeof out;
    ASSERT_TRUE(m_reg.CryptEncryptText(text60, out, &count));
    ASSERT_EQ(count, 50u);
    EXPECT_NE(std::memcmp(out, text60.data(), 50), 0);
    std::string back;
    ASSERT_TRUE(m_reg.CryptDecryptText(out, back, count));
    EXPECT_EQ(back, text60.substr(0, 50));

    // Six characters need six bytes and only four are offered. The nines are markers that show a
    // refused call leaves buffer and count alone.
    unsigned char small[4] = {9, 9, 9, 9};
    unsigned long smallCount = sizeof small;
    EXPECT_FALSE(m_reg.CryptEncryptText("longer", small, &smallCount));
    EXPECT_EQ(smallCount, 4u);
    EXPECT_EQ(small[0], 9);

    count = sizeof out;
    // An empty text is no failure: the call succeeds with zero bytes, so callers must look at the
    // result and not at the count.
    ASSERT_TRUE(m_reg.CryptEncryptText("", out, &count));
    EXPECT_EQ(count, 0u);

    // the machine-wide setting replaces the built-in pass phrase
    count = sizeof out;
    ASSERT_TRUE(m_reg.CryptEncryptText("Kennwort", out, &count));
    ASSERT_EQ(RegResult::Success,
              Registry::WriteText(RegRoot::LocalMachine, CRegistry::kMachineKeyPath,
                                  CRegistry::kCryptPassphraseValue, "anders"));
    CRegistry other;
    // A different pass phrase still answers true, because deciphering does not notice it; only the
    // text shows the difference.
    ASSERT_TRUE(other.CryptDecryptText(out, back, count));
    EXPECT_NE(back, "Kennwort");
    unsigned long count2 = sizeof out;
    ASSERT_TRUE(other.CryptEncryptText("Kennwort", out, &count2));
    // m_reg has already worked with the built-in pass phrase and yet reads the text of the other
    // object, so the setting takes effect on existing objects too.
    ASSERT_TRUE(m_reg.CryptDecryptText(out, back, count2));
    EXPECT_EQ(back, "Kennwort");
}

TEST_F(CRegistryTest, Rc4TextCipher)
{
    unsigned char buf[16] = {};
    ASSERT_TRUE(m_reg.Rc4EncryptText("key", "Dalvano", buf));
    EXPECT_NE(std::memcmp(buf, "Dalvano", 7), 0);
    // Deciphering happens in place and adds a zero, so the buffer needs 7 + 1 bytes here.
    ASSERT_TRUE(m_reg.Rc4DecryptText("key", buf, 7));
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "Dalvano");
    EXPECT_FALSE(m_reg.Rc4EncryptText("", "x", buf));
    EXPECT_FALSE(m_reg.Rc4EncryptText("key", "", buf));
    // The buffer has held a text, and the zero in its first byte makes it read as empty after the
    // refusal.
    EXPECT_FALSE(m_reg.Rc4DecryptText("", buf, 7));
    EXPECT_EQ(buf[0], 0);
}

// "\xDCbernehmen" of a settings page with 50 values on a full disk (a file
// size limit in a child, its signal ignored): every value fails, and the
// user is told once, not once a value; with room again every value is stored.
TEST_F(CRegistryTest, AFullDiskIsToldOnceForAPagesValues)
{
    ASSERT_EQ(m_reg.WriteUserString("Vorher", "1"), 0);
    platform::test::ForkedChild child(
        [](int, int report)
        {
            int told = 0;
            platform::SetUserMessageHandler(
                [&](const std::string&, const std::string&, platform::MessageIcon) { ++told; });
            rlimit room{};
            // By default SIGXFSZ ends the process. Ignored, it leaves the write to fail with an
            // error, which is the path under test.
            if (getrlimit(RLIMIT_FSIZE, &room) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
                _exit(2);
            // Only the soft limit is lowered. The hard one stays, so the child may raise the limit
            // again without privileges.
            rlimit full = room;
            full.rlim_cur = 4096; // below the store's second page and a journal's first record
            CRegistry reg;
            // Stores 50 values and returns how many failed; at most 50, so the count fits into one
            // char of the report.
            auto page = [&]
            {
                int failed = 0;
                for (int i = 0; i < 50; ++i)
                    failed += reg.WriteUserString("Wert" + std::to_string(i), "neu") != 0;
                return static_cast<char>(failed);
            };
            if (setrlimit(RLIMIT_FSIZE, &full) != 0)
                _exit(3);
            const char failedFull = page();
            const char toldFull = static_cast<char>(told);
            if (setrlimit(RLIMIT_FSIZE, &room) != 0)
                _exit(4);
            const char failedRoom = page();
            // The parent receives these bytes one by one in this order: marker, failures and
            // messages on the full disk, then failures with room again and the messages in all.
            const char message[] = {'r', failedFull, toldFull, failedRoom, static_cast<char>(told)};
            if (write(report, message, sizeof message) != sizeof message)
                _exit(5);
        });
    ASSERT_EQ(child.Receive(), 'r') << "the child reports";
    EXPECT_EQ(child.Receive(), 50) << "no value is stored on the full disk";
    EXPECT_EQ(child.Receive(), 1) << "and that is told once";
    EXPECT_EQ(child.Receive(), 0) << "with room again, every value is";
    EXPECT_EQ(child.Receive(), 1) << "and nothing more is told";
    child.Reap();
    // Read by the parent's object, made before the fork: the last of the child's 50 values has
    // reached the shared store.
    ASSERT_TRUE(m_reg.ReadUserString("Wert49"));
    EXPECT_EQ(m_reg.GetValue(), "neu");
}
