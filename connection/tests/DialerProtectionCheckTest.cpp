#include "connection/DialerProtectionCheck.h"

#include "settings/ProtectedRecords.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

namespace
{
CEntryNumber Number(const char* area, const char* local)
{
    CEntryNumber number;
    number.area = area;
    number.local = local;
    return number;
}

TEST(DialerProtectionCheckTest, NumbersAreJudgedAsTheyReachTheLine)
{
    const std::vector<std::string> prefixes =
        CProtectedRecords::ParsePreselectionList(CSettings::kBuiltInPreselection);
    struct Case
    {
        const char* area;
        const char* local;
        const char* dialPrefix;
        bool suspicious;
    };
    const Case cases[] = {
        {"", "0301234567", "", false},
        {"", "030 123 4567", "", false}, // "012" inside, not at a start
        {"", "0800 123456", "", false},
        {"", "0190 123456", "", true},
        {"", "(0900) 51-23", "", true},
        {"", "118 80", "", true},
        // behind a call-by-call prefix, wherever else the prefix occurs first
        {"", "01033 0190 123", "", true},
        {"", "01019 0190 123", "", true},
        {"", "010012 0137 11", "", true},
        {"", "01907 0137 11", "", true},
        {"", "01019 0301234", "", false},
        // international forms: "+49" and "0049" are the trunk "0"
        {"", "0044 20 1234", "", true},
        {"", "+44 20 1234", "", true},
        {"", "01033 0044 20", "", true},
        {"", "+49 190 123456", "", true},
        {"", "0049 30 1234", "", false},
        {"", "+49 (0)30 1234", "", false},
        // the area code with the trunk "0" the line gets
        {"190", "123456", "", true},
        {"0190", "123456", "", true},
        {"30", "1234567", "", false},
        // codes and pauses: dialling may start afresh behind them
        {"", "*31#0190123", "", true},
        {"", "1,0900123", "", true},
        {"", "0W0137 11", "", true},
        {"", "#31 0190", "", true}, // unreadable: where does the number begin?
        // the hook flash and the waits for a quiet line or the billing tone
        {"", "0301234567!0190123456", "", true},
        {"", "0301234567@0900 123", "", true},
        {"", "0301234567$0137 11", "", true},
        {"", "0301234567!0301234", "", false},
        // "#" at the end ends the number
        {"", "0301234567#", "", false},
        {"", "0301234567#", "0,", false},
        {"", "0190123#", "", true},
        // the dial prefix of the settings joined as the guard joins it
        {"", "90123456", "01", true},
        {"", "0190123", "0,", true},
        {"", "1234567", "0", false},
        {"", "0301234", "0,", false},
        // one outside-line digit with dialling-mode letters, codes and pauses
        {"", "0881 12345", "P0,w", false},
        {"", "0881 12345", "*31#0,", false},
        {"", "0881 12345", "t0W", false},
        {"", "0190 123", "P0,w", true},
        {"", "0044 20 1234", "T0,", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.suspicious, CDialerProtectionCheck::IsDialerNumber(prefixes, c.dialPrefix,
                                                                       Number(c.area, c.local)))
            << c.area << " " << c.local << " behind \"" << c.dialPrefix << '"';

    CEntryNumber overlong = Number("", "0301234");
    overlong.readable = false;
    EXPECT_TRUE(CDialerProtectionCheck::IsDialerNumber(prefixes, "", overlong));
}

TEST(DialerProtectionCheckTest, APrefixLineWithoutDigitsMarksNothing)
{
    const std::vector<std::string> prefixes = {",leer", "abc", "0900,Mehrwert"};
    EXPECT_FALSE(CDialerProtectionCheck::IsDialerNumber(prefixes, "", Number("", "0301234")));
    EXPECT_TRUE(CDialerProtectionCheck::IsDialerNumber(prefixes, "", Number("", "0900123")));
    EXPECT_FALSE(CDialerProtectionCheck::IsUsablePrefixLine(",0190"));
    EXPECT_TRUE(CDialerProtectionCheck::IsUsablePrefixLine("0190,Dialer,alt"));
}
} // namespace
