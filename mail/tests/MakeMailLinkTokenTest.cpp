/*
 * Checks MakeMailLinkToken against fixed tokens, its refusal of an empty user or password, and the
 * padding of the shortest password.
 */
#include "mail/MakeMailLinkToken.h"

#include <gtest/gtest.h>

namespace
{
struct Vector
{
    std::string user;
    std::string password;
    const char* token;
};
} // namespace

// Tokens worked out apart from the program: RC4 with MD5(user + zero byte)
// as key, Base64, then "+" as %2B and "=" as %3D.
TEST(MakeMailLinkToken, KnownTokens)
{
    // RC4 keeps the length, so Base64 decides the padding: six bytes fill eight characters without
    // pads, while one byte or sixteen leave two pads, written as %3D%3D.
    const Vector vectors[] = {
        {"max", "geheim", "2gmTv5UA"},
        {"max.muster", "x", "cA%3D%3D"},
        {"anna", "Passw\xF6rter 2005!", "l0LiNeftya9VPkgmSVrfvA%3D%3D"},
        {"max", "83tbi4gxlr", "hV%2BPuJVZ/WVBWA%3D%3D"},
    };
    for (const Vector& v : vectors)
    {
        std::string token;
        // The result is the length after percent-encoding: "cA%3D%3D" counts as 8, not 4.
        EXPECT_EQ(MakeMailLinkToken(v.user, v.password, token),
                  static_cast<int>(std::string(v.token).size()))
            << v.user;
        EXPECT_EQ(token, v.token) << v.user;
    }
}

TEST(MakeMailLinkToken, WithoutUserOrPasswordThereIsNone)
{
    for (const auto& [user, password] :
         {std::pair<std::string, std::string>{"", "geheim"}, {"max", ""}, {"", ""}})
    {
        // A value set beforehand shows that a refusal leaves the output alone.
        std::string token = "unchanged";
        EXPECT_EQ(MakeMailLinkToken(user, password, token), -1);
        EXPECT_EQ(token, "unchanged");
    }
}

TEST(MakeMailLinkToken, AOneCharacterPasswordEndsInTwoEncodedPads)
{
    for (const char c : std::string("aZ9 /+=\xFC"))
    {
        std::string token;
        const int length = MakeMailLinkToken("benutzer", std::string(1, c), token);
        // Two Base64 characters and two pads of three characters make 8; a + among the first two
        // would add to that.
        EXPECT_GE(length, 8) << c;
        EXPECT_EQ(token.substr(token.size() - 6), "%3D%3D") << c;
    }
}
