/*
 * Checks the context, hash and key chain against a direct RC4 call keyed with the MD5 digest. One
 * test follows the working path through whole, split and deciphered messages; the other takes the
 * steps without what they need and expects refusals.
 */
#include "platform/crypt/Crypt.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace
{
// The && chain stops at the first refused step, so key is derived from a hash that holds the whole
// pass phrase.
bool DeriveFrom(const CryptContext& ctx, const std::string& passphrase, CryptKey& key)
{
    CryptHash hash;
    return hash.Create(ctx) && hash.HashData(passphrase.data(), passphrase.size()) &&
           key.Derive(ctx, hash);
}
} // namespace

TEST(Crypt, KeyFromHashEnciphersAsRc4OverTheDigest)
{
    CryptContext ctx;
    ASSERT_TRUE(ctx.Acquire());
    CryptKey key;
    ASSERT_TRUE(DeriveFrom(ctx, "pass", key));

    std::string text = "geheimes Kennwort";
    std::string expected(text.size(), '\0');
    const Md5Digest digest = Md5Of("pass");
    Rc4(digest.data(), digest.size(), reinterpret_cast<const uint8_t*>(text.data()),
        reinterpret_cast<uint8_t*>(expected.data()), text.size());

    std::string data = text;
    ASSERT_TRUE(key.Encrypt(reinterpret_cast<uint8_t*>(data.data()), data.size(), true));
    EXPECT_EQ(data, expected);
    // the stream starts afresh after a final block, and runs on without one
    std::string first = text.substr(0, 5), rest = text.substr(5);
    ASSERT_TRUE(key.Encrypt(reinterpret_cast<uint8_t*>(first.data()), first.size(), false));
    // The final flag here also rewinds the stream, which the Decrypt below needs to start at
    // offset 0.
    ASSERT_TRUE(key.Encrypt(reinterpret_cast<uint8_t*>(rest.data()), rest.size(), true));
    EXPECT_EQ(first + rest, expected);
    ASSERT_TRUE(key.Decrypt(reinterpret_cast<uint8_t*>(data.data()), data.size(), true));
    EXPECT_EQ(data, text);
}

TEST(Crypt, NothingWorksWithoutContextHashOrKey)
{
    CryptContext ctx;
    CryptHash hash;
    EXPECT_FALSE(hash.Create(ctx));
    EXPECT_FALSE(hash.HashData("x", 1));
    Md5Digest d{};
    EXPECT_FALSE(hash.GetValue(d));
    CryptKey key;
    EXPECT_FALSE(key.Derive(ctx, hash));
    uint8_t b[2] = {1, 2};
    EXPECT_FALSE(key.Encrypt(b, 2, true));
    // A refused call must leave the buffer as it was.
    EXPECT_EQ(b[0], 1);
    ASSERT_TRUE(ctx.Acquire());
    // The context is ready by now, so the refusal has to come from the hash.
    EXPECT_FALSE(key.Derive(ctx, hash)) << "hash never created";
    ctx.Release();
    EXPECT_FALSE(hash.Create(ctx));
}
