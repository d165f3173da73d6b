#include "connection/DialerProtectionCheck.h"

#include "platform/testsupport/TempRoot.h"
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

// An allowed entry or number is the number itself: the same digits with a
// break or a code before a premium number are another number, which the
// exchange may take behind it. What the allowed number as written reaches
// (a premium number allowed on purpose, a break of its own) stays allowed.
TEST(DialerProtectionCheckTest, AnAllowedNumberAllowsOnlyItself)
{
    platform::test::TempRoot root;
    CSettings settings;
    settings.StoreProtectedItem(CSettings::kValidRasEntries,
                                CProtectedRecords::MakeRecord({"Fremd", "0301234567", "1"}) +
                                    CProtectedRecords::MakeRecord({"Teuer", "190123456", "1"}) +
                                    CProtectedRecords::MakeRecord({"Auskunft", "03011833", "1"}));
    settings.StoreProtectedItem(CSettings::kValidRasNumbers,
                                CProtectedRecords::MakeRecord({"Dienst", "030 9001234"}) +
                                    CProtectedRecords::MakeRecord({"Hotline", "0190 123456"}) +
                                    CProtectedRecords::MakeRecord({"Blitz", "0301!0900123"}));
    struct Case
    {
        const char* entry;
        const char* storedArea;
        const char* storedLocal;
        bool dialsArea;
        const char* line;
        const char* dialPrefix;
        bool allowed;
    };
    const Case cases[] = {
        // the allowed entry
        {"Fremd", "", "0301234567", true, "0301234567", "", true},
        {"Fremd", "", "0301234567", true, "030 123-4567", "", true},
        {"Fremd", "", "0301234567", true, "03,01234567", "", false}, // 012 after the pause
        {"Fremd", "", "0301234567", true, "03W01234567", "", false}, // after the wait
        {"Fremd", "", "0301234567", true, "030,1234567", "", true},  // nothing suspicious behind it
        {"Fremd", "", "0301234567", true, "03,01234567", "0,", false}, // behind the outside line
        // the allowed number, whatever the entry
        {"Andere", "", "0301111", true, "030 9001234", "", true},
        {"Andere", "", "0301111", true, "03!09001234", "", false},  // 0900 after the hook flash
        {"Andere", "", "0301111", true, "0309!001234", "", false},  // 00 after the hook flash
        {"Andere", "", "0301111", true, "03@09001234", "", false},  // after a quiet line
        {"Andere", "", "0301111", true, "03$09001234", "", false},  // after the billing tone
        {"Andere", "", "0301111", true, "03*#09001234", "", false}, // behind a closed code
        {"Andere", "", "0301111", true, "03#09001234", "", false},  // a code nothing closes
        // a premium number allowed on purpose, and a break the allowed number has itself
        {"Andere", "", "0301111", true, "0190 123456", "", true},
        {"Andere", "", "0301111", true, "0190,123456", "", true},
        {"Andere", "", "0301111", true, "0301!0900123", "", true},
        {"Andere", "", "0301111", true, "0301!09001!23", "", true},
        {"Andere", "", "0301111", true, "0301090!0123", "", false},
        // an allowed entry kept as its area code and number joined, dialled with the trunk "0"
        {"Teuer", "190", "123456", true, "0190123456", "", true},
        {"Teuer", "190", "123456", true, "01,90123456", "", true},
        {"Teuer", "190", "123456", true, "019!0123456", "", false},
        // an entry whose area code is not dialled: the line reaches its local number alone
        {"Auskunft", "030", "11833", false, "11833", "", false},
        {"Auskunft", "030", "11833", true, "03011833", "", true},
    };
    for (const Case& c : cases)
    {
        CEntryNumber stored = Number(c.storedArea, c.storedLocal);
        stored.dialsArea = c.dialsArea;
        CEntryNumber line = Number("", c.line);
        line.dialsArea = false;
        EXPECT_EQ(c.allowed, CDialerProtectionCheck::IsAllowedLine(settings, c.dialPrefix, c.entry,
                                                                   stored, line))
            << c.entry << ": " << c.line << " behind \"" << c.dialPrefix << '"';
    }

    // the program's own dial of an entry, at the level that hangs up what is not allowed
    settings.StoreProtectedItem(CSettings::kConnectionWatch, "3");
    const struct
    {
        const char* entry;
        const char* area;
        const char* local;
        bool dials;
    } dials[] = {
        {"Fremd", "", "0301234567", true},   {"Fremd", "030", "1234567", true},
        {"Fremd", "", "03,01234567", false}, {"Fremd", "03", "!01234567", false},
        {"Andere", "", "030 9001234", true}, {"Andere", "", "03!09001234", false},
        {"Teuer", "190", "123456", true},    {"Teuer", "19", "!0123456", false},
        {"Andere", "", "0190 123456", true}, {"Andere", "", "0301!0900123", true},
    };
    for (const auto& d : dials)
    {
        const CEntryNumber number = Number(d.area, d.local);
        EXPECT_EQ(d.dials, CDialerProtectionCheck::IsAllowedConnection(settings, d.entry, number))
            << d.entry << ": " << d.area << " " << d.local;
        EXPECT_EQ(d.dials, CDialerProtectionCheck::AllowsDial(settings, true, d.entry, number))
            << d.entry << ": " << d.area << " " << d.local;
    }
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
