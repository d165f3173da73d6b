/*
 * Checks three helpers with plain calls and tables of cases: install commands with macros for a
 * file's path and name, the signature and version rules for update lists, and file operations that
 * are written to a batch and carried out later. The tests that write settings or files make a
 * TempRoot before they do so. The batch has a fixed order of calls: operations are collected,
 * Write stores them in a file, and Execute works through that file and removes it.
 */
#include "platform/base/Files.h"
#include "platform/registry/Registry.h"
#include "platform/testsupport/TempRoot.h"
#include "updater/core/CommandMacro.h"
#include "updater/core/DeferredFileOps.h"
#include "updater/core/ListTrust.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>

TEST(CommandMacro, TheFirstMacrosBecomeArgumentsOfTheirOwn)
{
    struct Case
    {
        const char* command;
        std::vector<std::string> arguments;
        const char* text;
    };
    // A macro's value stays inside one argument although it holds a blank; GetText puts quotes
    // around it for the same reason. Each macro is filled in once, so a second %P% stays as text,
    // and so does %p%, as case counts. Without a macro the text keeps its own blanks, tab and
    // quotes.
    const Case cases[] = {
        {"regsvr32 /s %P%", {"regsvr32", "/s", "/P/a b.dll"}, "regsvr32 /s \"/P/a b.dll\""},
        {"tool %N% --in=%P%",
         {"tool", "a b.dll", "--in=/P/a b.dll"},
         "tool \"a b.dll\" --in=\"/P/a b.dll\""},
        {"tool %P% %P%", {"tool", "/P/a b.dll", "%P%"}, "tool \"/P/a b.dll\" %P%"},
        {"\"my tool\"  x\t%p%", {"my tool", "x", "%p%"}, "\"my tool\"  x\t%p%"},
        {"", {}, ""},
    };
    for (const Case& c : cases)
    {
        // The path comes in with backslashes and is expected with slashes; %N% is its last part,
        // "a b.dll".
        const CCommandMacro macro(c.command, "\\P\\a b.dll");
        EXPECT_EQ(macro.GetArguments(), c.arguments) << c.command;
        EXPECT_EQ(macro.GetText(), c.text) << c.command;
    }
    // nothing in the command reaches a shell: its characters stay as they are
    EXPECT_EQ(SplitCommandLine("a;b $(c) `d` | e"),
              (std::vector<std::string>{"a;b", "$(c)", "`d`", "|", "e"}));
}

TEST(ListTrust, SignaturesOfTheExactBytesUnderTheConfiguredKey)
{
    using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
    const auto sign = [](EVP_PKEY* key, const std::string& data)
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
        unsigned char sig[64];
        size_t size = sizeof sig;
        // No digest is named because Ed25519 does its own hashing; it signs the whole text in one
        // call, and the signature has 64 bytes.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key);
        EVP_DigestSign(ctx.get(), sig, &size, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size());
        return std::string(reinterpret_cast<char*>(sig), size);
    };
    const auto publicHex = [](EVP_PKEY* key)
    {
        unsigned char raw[32];
        size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(key, raw, &size);
        std::string hex;
        // High half first, in small letters: the byte 0xA7 becomes "a7", so the 32 bytes of the
        // key give 64 digits.
        for (unsigned char b : raw)
            hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
        return hex;
    };
    // Both keys are made anew for each run, so no signature here can match the shipped key.
    const KeyPtr maker(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
    const KeyPtr other(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
    ASSERT_TRUE(maker && other);
    const std::string list = "<tolvi version=\"1\"/>\n";
    const std::string good = sign(maker.get(), list);
    const std::string key = publicHex(maker.get());

    EXPECT_TRUE(list_trust::VerifySignature(list, good, key));
    EXPECT_FALSE(list_trust::VerifySignature(list + " ", good, key)) << "one byte more";
    // A sound signature of the same bytes, but made with a key other than the configured one.
    EXPECT_FALSE(list_trust::VerifySignature(list, sign(other.get(), list), key));
    // Wrong lengths are refused as well: a signature of 63 bytes, then a key of 62 digits.
    EXPECT_FALSE(list_trust::VerifySignature(list, good.substr(1), key));
    EXPECT_FALSE(list_trust::VerifySignature(list, good, key.substr(2)));
    // The right length, but no hex digits.
    EXPECT_FALSE(list_trust::VerifySignature(list, good, std::string(64, 'x')));

    // the setting names the key; without it the maker's shipped key counts
    platform::test::TempRoot root;
    const std::string shipped = list_trust::PublicKeyHex();
    EXPECT_EQ(shipped.size(), 64u);
    EXPECT_FALSE(list_trust::VerifySignature(list, good, shipped));
    // The key is stored with a blank on both sides, and PublicKeyHex has to return it without
    // them.
    ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::LocalMachine, list_trust::kTrustKey,
                                            list_trust::kKeyValue, " " + key + " "),
              platform::RegResult::Success);
    EXPECT_EQ(list_trust::PublicKeyHex(), key);
}

TEST(ListTrust, VersionsComparePartByPartAsNumbers)
{
    struct Case
    {
        const char* a;
        const char* b;
        int order;
    };
    // Parts compare as numbers, so 10 is above 9, although as text "3.0.10" would sort first.
    // Missing parts count as 0, which makes "3.0" equal "3.0.0" and "1.0.1" newer than "1". A
    // comma separates like a dot, and an empty version is older than "1".
    const Case cases[] = {{"3.0.10", "3.0.9", 1}, {"3.0", "3.0.0", 0}, {"2.9", "3.0", -1},
                          {"3,0,1", "3.0.1", 0},  {"", "1", -1},       {"1.0.1", "1", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(list_trust::CompareListVersions(c.a, c.b), c.order) << c.a << " " << c.b;

    platform::test::TempRoot root;
    EXPECT_EQ(list_trust::LastListVersion(), "");
    list_trust::StoreListVersion("3.0.2");
    EXPECT_EQ(list_trust::LastListVersion(), "3.0.2");
    list_trust::ForgetListVersion();
    EXPECT_EQ(list_trust::LastListVersion(), "");
    // The version was all this test stored under the key, and forgetting it takes the key away
    // too.
    EXPECT_FALSE(
        platform::Registry::KeyExists(platform::RegRoot::LocalMachine, list_trust::kTrustKey));
}

TEST(DeferredFileOps, MovesAndDeletesInOrderAndRemoveTheirFile)
{
    platform::test::TempRoot root;
    ASSERT_TRUE(platform::AtomicReplace(root.File("new"), "new"));
    ASSERT_TRUE(platform::AtomicReplace(root.File("old"), "old"));
    ASSERT_TRUE(platform::AtomicReplace(root.File("gone"), "gone"));
    CDeferredFileOps ops;
    // The folder "sub" does not exist yet, so carrying out the move has to make it. The file "old"
    // beside it is not the target; it stays for the second batch.
    ops.Move(root.File("new"), root.File("sub/old"));
    ops.Delete(root.File("gone"));
    // Deleting a file that is not there counts as done, not as a failure.
    ops.Delete(root.File("never-there"));
    // The folder is passed with its slash at the end; the name is "_", the module's id and ".ops".
    const std::string file = CDeferredFileOps::FileFor(root.Path() + "/", "a.dll");
    EXPECT_EQ(file, root.File("_a.dll.ops"));
    ASSERT_TRUE(ops.Write(file));
    std::string error;
    EXPECT_TRUE(CDeferredFileOps::Execute(file, &error)) << error;
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(root.File("sub/old"), text));
    EXPECT_EQ(text, "new");
    EXPECT_FALSE(platform::FileExists(root.File("new")));
    EXPECT_FALSE(platform::FileExists(root.File("gone")));
    EXPECT_FALSE(platform::FileExists(file));

    // a move whose source is missing fails, the others still run
    CDeferredFileOps broken;
    broken.Move(root.File("missing"), root.File("x"));
    broken.Delete(root.File("old"));
    // The same name can be used again because the first Execute removed its file.
    ASSERT_TRUE(broken.Write(file));
    EXPECT_FALSE(CDeferredFileOps::Execute(file, &error));
    // The error text has to name the path that failed, here the missing source.
    EXPECT_NE(error.find("missing"), std::string::npos);
    EXPECT_FALSE(platform::FileExists(root.File("old")));

    CDeferredFileOps tab;
    tab.Delete(root.File("a\tb"));
    EXPECT_FALSE(tab.Write(file)) << "a field separator in a path";
    // A batch file that does not exist is a failure, not an empty batch; the error text may be
    // left out of the call.
    EXPECT_FALSE(CDeferredFileOps::Execute(root.File("none.ops")));
}
