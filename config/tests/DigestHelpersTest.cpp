/*
 * Checks the digest, cipher and encoding helpers against known answers. MD5 and Base64 are held
 * against published vectors, the RC4 pair runs forward and back under one pass phrase, and the two
 * URL encoders share one table so that their differences stand side by side. No test leaves
 * anything behind for another.
 */
#include "config/DigestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Hashes the text in two updates cut at split, so a caller can show that the digest does not
// depend on the chunks. split must not exceed text.size(), or the second length wraps around.
std::string Md5Hex(const std::string& text, size_t split)
{
    MD5Context ctx;
    MD5Init(&ctx);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    MD5Update(&ctx, p, static_cast<unsigned>(split));
    MD5Update(&ctx, p + split, static_cast<unsigned>(text.size() - split));
    unsigned char d[16];
    MD5Final(d, &ctx);
    return platform::HexLower(d, 16);
}
} // namespace

TEST(Md5, Rfc1321SuiteAtEverySplit)
{
    const std::pair<std::string, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // Both end positions are included, so an empty first and an empty second update are covered.
    // The 80-byte text crosses MD5's 64-byte block: at split 70 the first update completes a block
    // and leaves 6 bytes for the second.
    for (const auto& [text, hex] : suite)
        for (size_t split = 0; split <= text.size(); ++split)
            ASSERT_EQ(Md5Hex(text, split), hex) << text << " split " << split;
}

TEST(Rc4Text, RoundTripAndRefusals)
{
    unsigned char enc[64];
    char dec[65];
    const int n = Rc4EncryptString("geheim", "Hallo Welt", enc);
    ASSERT_EQ(n, 10);
    unsigned char again[64];
    EXPECT_EQ(Rc4EncryptString("geheim", "Hallo Welt", again), 10);
    EXPECT_EQ(std::memcmp(enc, again, 10), 0); // no state survives a call
    EXPECT_NE(std::memcmp(enc, "Hallo Welt", 10), 0);
    // dec is not initialised, so the text comparison below holds only if the call puts a zero
    // after the ten bytes; hence dec is one byte larger than enc.
    ASSERT_EQ(Rc4DecryptBuffer("geheim", enc, dec, n), 10);
    EXPECT_STREQ(dec, "Hallo Welt");

    // the key is MD5 over the pass phrase with its terminating zero
    unsigned char key[16];
    Rc4KeyFromPassphrase(key, "abc");
    // The explicit length 4 keeps the zero in the string; built from the literal alone it would
    // end after "abc".
    EXPECT_EQ(platform::HexLower(key, 16),
              platform::HexLower(platform::Md5Of(std::string("abc\0", 4))));

    unsigned char untouched[4] = {1, 2, 3, 4};
    EXPECT_EQ(Rc4EncryptString("", "x", untouched), -1);
    EXPECT_EQ(Rc4EncryptString("p", "", untouched), -1);
    EXPECT_EQ(Rc4EncryptString(nullptr, "x", untouched), -1);
    EXPECT_EQ(Rc4EncryptString("p", "x", nullptr), -1);
    EXPECT_EQ(untouched[0], 1);
    EXPECT_EQ(Rc4DecryptBuffer("p", enc, dec, 0), -1);
    EXPECT_EQ(Rc4DecryptBuffer("", enc, dec, 3), -1);
}

TEST(Base64, Rfc4648Vectors)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [in, out] : vectors)
        EXPECT_EQ(Base64Encode(std::string_view(in)), out) << in;
    // Bytes above 0x7F must not be sign-extended: FF FE 80 splits into the six-bit groups 63, 63,
    // 58, 0, which are "//6A".
    const unsigned char high[] = {0xFF, 0xFE, 0x80};
    char buf[8];
    EXPECT_EQ(Base64Encode(high, buf, 3), 4);
    EXPECT_STREQ(buf, "//6A");
}

TEST(UrlEncoders, OneTable)
{
    struct Case
    {
        std::string in;
        const char* form;
        const char* percent;
    };
    // The encoders differ in the blank, "/", "-" and \xE9. Both escape "%" itself, so a text that
    // is already encoded gets encoded a second time.
    const Case cases[] = {
        {" ", "+", "%20"},
        {"&", "%26", "%26"},
        {"\xFC", "%FC", "%FC"},
        {"\xE4", "%E4", "%E4"},
        {"\xE9", "\xE9", "%E9"},
        {"/", "/", "%2F"},
        {"-", "-", "%2D"},
        {"a=b+c|d#e\"f", "a%3Db%2Bc%7Cd%23e%22f", "a%3Db%2Bc%7Cd%23e%22f"},
        {"%<>?", "%25%3C%3E%3F", "%25%3C%3E%3F"},
        {"\xC4\xD6\xDC\xDF\xF6", "%C4%D6%DC%DF%F6", "%C4%D6%DC%DF%F6"},
        {"Ab9", "Ab9", "Ab9"},
        {"a\r\nb\tc\x7F", "a%0D%0Ab%09c%7F", "a%0D%0Ab%09c%7F"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(UrlFormEncode(c.in), c.form) << c.in;
        EXPECT_EQ(UrlEncode(c.in), c.percent) << c.in;
    }
}
