/*
 * Checks the conversions between Windows-1252 and UTF-8, the ASCII text helpers, and the number
 * parsing and formatting against literal results. The malformed inputs settle how many replacement
 * marks come out, and the number tests cover the process locale, trailing text and values beyond
 * an int.
 */
#include "platform/base/Numbers.h"
#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace platform;

TEST(Text, Cp1252RoundTripOfEveryDefinedByte)
{
    // The range includes the five bytes that Windows-1252 leaves unassigned, such as 0x81, so
    // these must survive the round trip too.
    for (int b = 1; b < 256; ++b)
    {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(one)), one) << b;
    }
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC"); // euro sign
    EXPECT_EQ(Cp1252ToUtf8("M\xFCnchen"), "M\xC3\xBCnchen");
    EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC 5"), "\x80 5");
}

TEST(Text, Utf8WithoutWindows1252FormGetsReplacement)
{
    EXPECT_EQ(Utf8ToCp1252("a\xE2\x98\x83z"), "a?z"); // snowman
    EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");           // cut sequence
    // A valid three-byte character gives one mark above, but here each of the two invalid bytes
    // gives its own.
    EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "??");        // overlong form
}

TEST(Text, CaseAndTrim)
{
    EXPECT_TRUE(EqualsNoCase("Url:", "URL:"));
    EXPECT_FALSE(EqualsNoCase("url", "urls"));
    EXPECT_EQ(ToLowerAscii("AbC\xC4"), "abc\xC4");
    EXPECT_EQ(Trim("  x y \r\n"), "x y");
    EXPECT_EQ(Trim(" \t "), "");
}

TEST(Numbers, IgnoreTheProcessLocale)
{
    // a German locale, where one is installed, must not change the texts
    const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!set)
        GTEST_SKIP() << "no German locale installed";
    ASSERT_EQ(FormatC("%d", 1), "1");
    // German writes a decimal comma, so formatting bound to the locale would give "1,50".
    EXPECT_EQ(FormatC("%.2f", 1.5), "1.50");
    EXPECT_DOUBLE_EQ(ParseDouble("1.49"), 1.49);
    std::setlocale(LC_ALL, "C");
}

TEST(Numbers, ParseTable)
{
    struct Case
    {
        const char* text;
        long long value;
        bool ok;
    };
    const Case cases[] = {
        {"42", 42, true}, {"  -7x", -7, true}, {"+3", 3, true},
        {"", 0, false},   {"abc", 0, false},   {"99999999999", 99999999999LL, true},
    };
    for (const Case& c : cases)
    {
        bool ok = false;
        EXPECT_EQ(ParseInt64(c.text, &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    // Values outside an int stop at its nearest limit instead of wrapping.
    EXPECT_EQ(ParseInt("99999999999"), 2147483647);
    EXPECT_EQ(ParseInt("-99999999999"), -2147483647 - 1);
    // Starts as true, so the check below proves that the failed parse cleared it.
    bool ok = true;
    EXPECT_DOUBLE_EQ(ParseDouble("x", &ok), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(ParseDouble(" 2.5e1rest"), 25.0);
}
