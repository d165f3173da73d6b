/*
 * Checks how a sortable list's headings, sort kinds, comparisons and column widths behave, using
 * literal rows with known results. SortKindOfColumn picks a kind from a column's index and texts,
 * and CompareSortTexts then takes that kind as a three-way comparison, which the tests hand to
 * std::sort. Number reading is held to platform::ParseDouble, and encoded widths must survive a
 * round trip. Each test builds its own data, so their order doesn't matter.
 */
#include "ui/core/SortListLogic.h"

#include "platform/base/Numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

TEST(SortListLogic, HeadingsTextGivesTextAndWidthPerColumn)
{
    std::vector<CListHeading> headings;
    ASSERT_TRUE(ParseListHeadings("Anm.,36;Preis,47;Speed,56;Name,129", headings));
    ASSERT_EQ(headings.size(), 4u);
    EXPECT_EQ(headings[1].text, "Preis");
    EXPECT_EQ(headings[3].width, 129);
    // One entry without a width fails the whole text, even though "Preis,47" after it is well
    // formed.
    EXPECT_FALSE(ParseListHeadings("Anm.;Preis,47", headings));
}

TEST(SortListLogic, ColumnsSortByTheirKind)
{
    struct Case
    {
        const char* name;
        int column;
        std::vector<std::string> texts;
        CSortKind kind;
        std::vector<std::string> sorted;
    };
    // The last two fields are expected results. An empty text still counts as a number and sorts
    // before "3", but a single "x" turns column 0 into text, where "12" comes before "3" because
    // '1' is less than '3'. In column 1 the unit "Ct" doesn't stop prices from being numbers.
    const Case cases[] = {
        {"price as numbers",
         1,
         {"10,00 Ct", "9,50 Ct", "0 unbek."},
         CSortKind::Number,
         {"0 unbek.", "9,50 Ct", "10,00 Ct"}},
        {"digits only", 0, {"12", "3", ""}, CSortKind::Number, {"", "3", "12"}},
        {"one text makes the column texts", 0, {"12", "3", "x"}, CSortKind::Text, {"12", "3", "x"}},
        {"dates by year, month, day",
         0,
         {"01/02/2006", "31/12/2005", "15/01/2006"},
         CSortKind::Date,
         {"31/12/2005", "15/01/2006", "01/02/2006"}},
        {"names",
         3,
         {"Tolvi", "Arcor", "Tolvi Plus"},
         CSortKind::Text,
         {"Arcor", "Tolvi", "Tolvi Plus"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CSortKind kind = SortKindOfColumn(c.column, c.texts);
        EXPECT_EQ(kind, c.kind);
        std::vector<std::string> rows = c.texts;
        std::sort(rows.begin(), rows.end(),
                  [&](const std::string& a, const std::string& b)
                  { return CompareSortTexts(a, b, kind) < 0; });
        EXPECT_EQ(rows, c.sorted);
        // Swapping the arguments gives descending order. The exact mirror image can be expected
        // only because no two texts in a case compare equal; std::sort leaves ties in no fixed
        // order.
        std::sort(rows.begin(), rows.end(),
                  [&](const std::string& a, const std::string& b)
                  { return CompareSortTexts(b, a, kind) < 0; });
        EXPECT_EQ(rows, std::vector<std::string>(c.sorted.rbegin(), c.sorted.rend()))
            << "descending reverses";
    }
}

TEST(SortListLogic, ANumberReadsAsTheCLibraryReadsIt)
{
    // the texts of the ranking's columns and what a list may hold beside
    for (const char* text : {"0.79 Ct",
                             "3.90 Ct",
                             "0.10 Ct",
                             "12 KB",
                             "0 unbek.",
                             "2,50 Ct",
                             "1e3 x",
                             "1e",
                             "7.",
                             "0x1A",
                             "0.1000000000000000055511151231257827",
                             "9007199254740993",
                             "1e400",
                             " 5",
                             "+2",
                             "-1.5",
                             "inf",
                             "Ct",
                             "",
                             "00012.5000"})
    {
        // Only the reference value needs the comma turned into a point; SortNumberOf gets "2,50
        // Ct" as it stands.
        std::string number = text;
        std::replace(number.begin(), number.end(), ',', '.');
        const double expected = platform::ParseDouble(number);
        const double read = SortNumberOf(text);
        // Comparing bytes is stricter than ==, which would let -0.0 pass for 0.0 and hide nothing
        // but rounding. "9007199254740993" is 2^53 + 1, which no double holds, so both readers
        // must round it alike.
        EXPECT_EQ(std::memcmp(&expected, &read, sizeof read), 0) << text << ": " << read;
    }
}

TEST(SortListLogic, TextsSortAsTheSystemComparesThem)
{
    // letters without case and accents first, umlauts among their vowels and
    // "\xdf" as "ss"; then unaccented before accented, lower before upper case
    const std::vector<std::string> sorted = {
        "-net",
        "1&1",
        "arcor",
        "Arcor",
        "\xe4rger",
        "\xc4rgernetz",
        "\xd6ko",
        "Strass",
        "Stra\xdf",
        "Strasse",
        "Tolvi",
        "Tolvi Plus",
        "\xdc"
        "ber",
        "Zeta",
    };
    std::vector<std::string> rows(sorted.rbegin(), sorted.rend());
    // Exchanges "\xdc" "ber" and "\xc4rgernetz", so the input isn't merely the sorted list
    // backwards.
    std::swap(rows[1], rows[8]);
    std::sort(rows.begin(), rows.end(),
              [](const std::string& a, const std::string& b)
              { return CompareSortTexts(a, b, CSortKind::Text) < 0; });
    EXPECT_EQ(rows, sorted);
    // Sorting alone would not reveal neighbours that compare equal, such as "Strass" and
    // "Stra\xdf", so each pair must give exactly -1 and 1.
    for (size_t i = 0; i + 1 < sorted.size(); ++i)
    {
        EXPECT_EQ(CompareSortTexts(sorted[i], sorted[i + 1], CSortKind::Text), -1) << sorted[i];
        EXPECT_EQ(CompareSortTexts(sorted[i + 1], sorted[i], CSortKind::Text), 1) << sorted[i];
        EXPECT_EQ(CompareSortTexts(sorted[i], sorted[i], CSortKind::Text), 0) << sorted[i];
    }
}

TEST(SortListLogic, ColumnWidthsComeFromTheProfileOnlyForTheSameColumnCount)
{
    std::vector<int> widths{1, 2};
    const std::string value = EncodeColumnWidths({36, 47, 56, 129});
    EXPECT_EQ(value.size(), 20u);
    // Four stored widths don't fit a list of three columns, and the failed call must leave the
    // caller's widths alone.
    EXPECT_FALSE(DecodeColumnWidths(value, 3, widths));
    EXPECT_EQ(widths, (std::vector<int>{1, 2})) << "unchanged";
    // Half of the value is refused even when the column count is right.
    EXPECT_FALSE(DecodeColumnWidths(value.substr(0, 10), 4, widths));
    ASSERT_TRUE(DecodeColumnWidths(value, 4, widths));
    EXPECT_EQ(widths, (std::vector<int>{36, 47, 56, 129}));
}
