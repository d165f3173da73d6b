/*
 * Checks the text markup in three parts: marker characters become ranges over the cleaned text,
 * written markers become marker characters, and web addresses are found and filtered before
 * opening. Tables and literal strings hold the expected positions.
 */
#include "ui/core/RichInfoMarkup.h"

#include <gtest/gtest.h>

namespace
{
// Strings of one character, so that the markers can be joined to literals with +.
const std::string B(1, kBoldMarker);
const std::string V(1, kLinkMarker);
} // namespace

TEST(RichInfoMarkup, MarkersBecomeRangesOfTheTextWithoutThem)
{
    struct Case
    {
        const char* name;
        std::string input;
        std::string text;
        std::vector<CTextRange> bold;
        std::vector<CTextRange> underlined;
    };
    std::string many;
    // 51 words with two markers each make 102 markers. Every word leaves "x " in the text, so word
    // i covers i*2 to i*2+1.
    for (int i = 0; i < 51; ++i)
        many += B + "x" + B + " ";
    std::vector<CTextRange> first50;
    for (size_t i = 0; i < 50; ++i)
        first50.push_back({i * 2, i * 2 + 1});
    // The end of a range is exclusive: in "A B C" the B is {2, 3}. An odd count of one marker
    // yields no ranges for it, yet the markers still vanish from the text.
    const Case cases[] = {
        {"one bold word", "A " + B + "B" + B + " C", "A B C", {{2, 3}}, {}},
        {"bold around underlined", B + V + "Wort" + V + B, "Wort", {{0, 4}}, {{0, 4}}},
        {"three bold markers", B + "a" + B + "b" + B + "c", "abc", {}, {}},
        {"odd links leave bold", B + "a" + B + V + "b", "ab", {{0, 1}}, {}},
        {"102 bold markers: the last pair unnoted", many, "", first50, {}},
        {"no markers",
         "Tipp des Tages: \xFC"
         "ber Tarife",
         "Tipp des Tages: \xFC"
         "ber Tarife",
         {},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CRichInfoText parsed = ParseRichInfo(c.input);
        // An empty `text` means that the case does not compare it.
        if (!c.text.empty())
        {
            EXPECT_EQ(parsed.text, c.text);
        }
        EXPECT_EQ(parsed.text.find(kBoldMarker), std::string::npos);
        EXPECT_EQ(parsed.text.find(kLinkMarker), std::string::npos);
        EXPECT_EQ(parsed.bold, c.bold);
        EXPECT_EQ(parsed.underlined, c.underlined);
    }
}

TEST(RichInfoMarkup, WrittenMarkersAreTurnedIntoTheirCharacters)
{
    EXPECT_EQ(ConvertWrittenMarkers("A \\bB\\b \\vC\\v"), "A " + B + "B" + B + " " + V + "C" + V);
    EXPECT_EQ(ConvertWrittenMarkers("C:\\\\dir"), "C:\\\\dir") << "other backslashes stay";
}

TEST(RichInfoMarkup, WebAddressesAreFoundAndOnlyHttpOrHttpsOpened)
{
    const std::string text = "Siehe www.example.de, oder https://a.example/x?y=1. Nicht: "
                             "ftp://b.example, Awww.c, http:// allein";
    const auto links = FindWebAddresses(text);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(text.substr(links[0].start, links[0].end - links[0].start), "www.example.de");
    EXPECT_EQ(text.substr(links[1].start, links[1].end - links[1].start),
              "https://a.example/x?y=1");
    EXPECT_EQ(WebAddressToOpen("www.example.de"), "http://www.example.de");
    EXPECT_EQ(WebAddressToOpen("HTTPS://a.example"), "HTTPS://a.example");
    EXPECT_EQ(WebAddressToOpen("file:///etc/passwd"), "");
    EXPECT_EQ(WebAddressToOpen("javascript:alert(1)"), "");
}
