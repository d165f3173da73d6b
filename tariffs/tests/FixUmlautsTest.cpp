#include "tariffs/FixUmlauts.h"

#include <gtest/gtest.h>

#include <string>

TEST(FixUmlauts, TwoByteFormsBecomeLatin1)
{
    const struct
    {
        std::string in;
        std::string out;
    } cases[] = {
        {"M\xC3\xBCn", "M\xFCn"},
        {"\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F\xC3\xA4\xC3\xB6\xC3\xBC",
         "\xC4\xD6\xDC\xDF\xE4\xF6\xFC"},
        // letters outside the German seven are kept, not dropped
        {"Caf\xC3\xA9", "Caf\xE9"},
        {"\xC3\x80\xC3\xBF", "\xC0\xFF"},
        {"\xC2\xA9 \xC2\x80\xC2\xBF", "\xA9 \x80\xBF"},
        // a decoded 0xC3 or 0xC2 is no new lead byte
        {"\xC3\x83\xC2\xA9", "\xC3\xA9"},
        {"\xC3\x82\xC2\xA9", "\xC2\xA9"},
        // a lead byte without continuation stays, and so does what follows it
        {"A\xC3"
         "B",
         "A\xC3"
         "B"},
        {"x\xC3", "x\xC3"},
        {"\xC2", "\xC2"},
        {"\xC3\xC3\xBC", "\xC3\xFC"},
        {"\xC3\xC0", "\xC3\xC0"},
        {"plain 1.49 ct", "plain 1.49 ct"},
        {"", ""},
        {"\xFC\xE4", "\xFC\xE4"},
    };
    for (const auto& c : cases)
    {
        std::string text = c.in;
        FixUmlauts(text);
        EXPECT_EQ(text, c.out) << "input of " << c.in.size() << " bytes";
    }
}
