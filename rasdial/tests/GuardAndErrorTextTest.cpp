/*
 * Checks which phone numbers the guard lets through, how a dial string is split into the numbers
 * an exchange may take from it, and which text belongs to a RAS error code. The guard tests feed
 * tables of spellings to ContolNumber, which returns true for a number that may be dialled. The
 * dial-string tests compare whole lists, order and repeats included. The error texts are compared
 * byte for byte, with a sweep over the codes 600 to 781 and a look at codes outside them.
 */
#include "rasdial/DialString.h"
#include "rasdial/UT_RAS.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// One spelling and the answer expected from ContolNumber; both guard tables use it.
struct GuardCase
{
    const char* number;
    bool accepted;
};

// Written as users and tariff data write numbers; the digits decide.
const GuardCase kGuardCases[] = {
    {"", true},
    {"0190 123456", false},
    {"0-1-9-0/12 34", false},
    {"(0190) 12 34", false},
    {"0900 5 123456", false},
    {"0137 1234", false},
    {"0088 123", false},
    {"0123 45678", false},
    {"0700 1234", false},
    {"0800 1234567", true},
    {"030 19 00123", true},
    {"0192658", true},
    {"01019 0190 123", false},  // carrier 010xy
    {"010012 0900 1", false},   // carrier 0100xy
    {"01925 0190 12", false},   // carrier 019xx
    {"0192345 0190 1", false},  // carrier 019 with four digits
    {"01090 0900 0123", false}, // 0900 first at position 5, 012 only later
    {"01019 030 0190", true},   // a premium prefix inside the number is no prefix
    {"+49 190 1234", false},
    {"+49 (0)190 1234", false},
    {"0049 900 1234", false},
    {"01019 0049 190 12", false},
    {"01019 +49 190 12", false},
    {"+881 234567", false}, // dialled as 00881
    {"+49 30 1234567", true},
    {"0049 800 1234", true},
    {"49 190 1234", true}, // without "+" it is no country code
    // Dial-string codes and pauses: what follows them is dialled as a number.
    {"#31#01901234", false},
    {"*31#0137 1234567", false},
    {"0,01901234", false},
    {"0W0190 123456", false},
    {"0w0900 1234567", false},
    {"0P0190123", false},
    {"0T0700 12345678", false},
    {"*31*#0190123", false},
    {"0,,01019 0190 12", false},
    {"*310190123456", false}, // a code that never ends hides where the number begins
    {"#31 0190123", false},
    {"#31#0192658", true},
    {"*31#0192658", true},
    {"0,0192658", true},
    {"0W030 1234567", true},
    // The hook flash and the waits for a quiet line or the billing tone let
    // dialling go on as a pause does.
    {"0301234567!0190123456", false},
    {"030 1234567 @ 0900 123456", false},
    {"0301234567$0137 1234", false},
    {"0!0088 123", false},
    {"0301234567!0301234", true},
    // "#" at the end ends the number and dials nothing.
    {"0301234567#", true},
    {"030 1234567 # ", true},
    {"0190123456#", false},
    {"0301234567#0190123456", false}, // a code that is never closed
};

// Behind a carrier prefix a premium number is refused; the product's own
// internet-by-call numbers, "019" and six more digits, are dialled as they stand.
const GuardCase kCarrierCases[] = {
    {"01925 0190 12", false},
    {"0192345 0190 1", false},
    {"01930 0137 1234567", false},
    {"0193001 0900 1234567", false},
    {"01925 012 345", false},
    {"019250700 1", false},
    {"019300123", true},
    {"019250123", true},
    {"0193 00123", true},
    {"019 25 0137", true},
    {"019370700", true},
    {"019990088", true},
    {"019301001", true},
    {"0192658", true},
    {"01925555", true},
};

// Length separates the two kinds. "019300123" has nine digits and passes, although 0123 follows
// 01930. "019250700 1" has ten, so 01925 is taken as a carrier and the rest, 07001, is refused for
// its 0700.
TEST(GuardTest, OwnInternetByCallNumbersPassCarrierAndPremiumDoNot)
{
    CUT_RAS ras;
    for (const GuardCase& c : kCarrierCases)
    {
        std::string number = c.number;
        EXPECT_EQ(c.accepted, ras.ContolNumber(number.data())) << '"' << c.number << '"';
    }
    // Every 019xxxxxx whose last four digits begin with a premium prefix: only
    // those that are 0190 numbers themselves are refused.
    int refused = 0, tried = 0;
    // Builds nine-digit numbers: 019, two digits from xx, then four more. The prefix 012 has just
    // three digits, so fill supplies the fourth; xx 5 with fill 7 gives 019050127.
    for (int xx = 0; xx < 100; ++xx)
        for (const std::string premium : {"0190", "0900", "0137", "0088", "0700", "012"})
            for (int fill = 0; fill < (premium.size() == 3 ? 10 : 1); ++fill)
            {
                char number[16];
                std::snprintf(number, sizeof number, "019%02d%s%s", xx, premium.c_str(),
                              premium.size() == 3 ? std::to_string(fill).c_str() : "");
                ++tried;
                if (!ras.ContolNumber(number))
                {
                    ++refused;
                    // A tens digit of 0 in xx makes the number start with 0190, the one reason for
                    // refusal here.
                    EXPECT_EQ(0, xx / 10) << number;
                }
            }
    // For each xx there are five four-digit prefixes and ten fillings of 012, 15 in all, so 100
    // values give 1500 numbers. The refused ones have xx from 00 to 09: 10 times 15 is 150.
    EXPECT_EQ(1500, tried);
    EXPECT_EQ(150, refused);
}

TEST(GuardTest, RefusesPremiumPrefixesWhereverTheyAreDialled)
{
    CUT_RAS ras;
    // Two rows show the rule behind a carrier: "01019 0190 123" leaves 0190123 after 01019 and is
    // refused, while "01019 030 0190" leaves 0300190, which does not begin with a premium prefix.
    for (const GuardCase& c : kGuardCases)
    {
        std::string number = c.number;
        EXPECT_EQ(c.accepted, ras.ContolNumber(number.data())) << '"' << c.number << '"';
    }
    // A null pointer is accepted just as the empty string is.
    EXPECT_TRUE(ras.ContolNumber(nullptr));
}

TEST(GuardTest, TrimNumberAndCarrierPositions)
{
    // Nothing but digits survives, so letters go as well as blanks and signs.
    EXPECT_EQ("0301234", CUT_RAS::TrimNumber(" (030) 12-34/ abc"));
    EXPECT_EQ("", CUT_RAS::TrimNumber("+ - /"));
    // The second argument is the position where the number behind the carrier begins: 5 after
    // 01019, 7 after 0191234. The same strings with the positions exchanged give false.
    EXPECT_TRUE(CUT_RAS::CheckCallByCall("010190190", 5));
    EXPECT_TRUE(CUT_RAS::CheckCallByCall("01912340190", 7));
    EXPECT_FALSE(CUT_RAS::CheckCallByCall("010190190", 7));
    EXPECT_FALSE(CUT_RAS::CheckCallByCall("01912340190", 5));
    // Position 0 leaves no room for a carrier, and 03019 in the next line is not one.
    EXPECT_FALSE(CUT_RAS::CheckCallByCall("0101901900", 0));
    EXPECT_FALSE(CUT_RAS::CheckCallByCall("0301900123", 5));
}

std::string ErrorText(uint32_t code)
{
    CUT_RAS ras;
    char out[400];
    // Filled with x, so the closing null has to come from the call and not from a zeroed buffer.
    // The 400 bytes are enough for the longest text, which has 322 characters.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(0, ras.GetRASErrorString(code, out));
    return out;
}

TEST(ErrorTextTest, TellingTextsStandAsTheSystemHasThem)
{
    // The umlauts are single bytes written as hex escapes. Such an escape swallows every hex digit
    // after it, so a literal is split where "b" or "e" follows, as in "\xfc" "ber". Blanks at the
    // end, and the one before 724, belong to the texts.
    const std::pair<uint32_t, const char*> rows[] = {
        {600, "600 Ein Vorgang wird noch ausgef\xfchrt. "},
        {629, "629 Die Verbindung wurde durch den Remotecomputer geschlossen. "},
        {633, "633 Das Modem wird bereits verwendet oder ist nicht f\xfcr Hinausw\xe4hlen \xfc"
              "ber RAS konfiguriert. "},
        {676, "676 Die Telefonleitung ist besetzt. "},
        {678, "678 Keine Antwort. "},
        {679, "679 Der Tr\xe4ger konnte nicht ermittelt werden. "},
        {680, "680 Kein Freizeichen. "},
        {691, "691 Der Zugriff wurde verweigert, weil der Benutzername bzw. das Kennwort f\xfcr "
              "die Dom\xe4ne ung\xfcltig ist. "},
        {692, "692 Hardwarefehler im Modem (oder einem anderen angeschlosssenen Ger\xe4t). "},
        {711, "711 Die RAS-Verwaltung konnte nicht gestartet werden. Weitere Informationen "
              "finden Sie im Ereignisprotokoll. "},
        {718, "718 Beim Warten auf eine g\xfcltige Antwort vom Remotecomputer wurde das "
              "Zeitlimit \xfc"
              "berschritten. "},
        {720, "720 Der Verbindungsversuch ist fehlgeschlagen, da keine PPP-Steuerungsprotokolle "
              "zwischem diesem und dem Remotecomputer ausgehandelt werden konnten. "},
        {721, "721 Der Remotecomputer antwortet nicht. "},
        {734, "734 PPP-Verbindungssteuerungsprotokoll wurde beendet. "},
        {777, "777 Der Verbindungsversuch ist fehlgeschlagen, da das Modem (oder ein anderes "
              "Ger\xe4t) auf dem Remotecomputer nicht betriebsbereit ist. "},
        {781, "781 Der Verschl\xfcsselungsversuch ist fehlgeschlagen, da kein g\xfcltiges "
              "Zertifikat gefunden wurde. "},
        {682, "682 ERROR_WRITING_SECTIONNAME "},
        {687, "687 ERROR WRITING USAGE "},
        {750, "750 ERROR_WRONG_MODULE "},
        {698, "698 A response keyname in the device .INF file is not in the expected format. "},
        {724, " 724 The IPX protocol cannot dial-out on the port because the machine is an IPX "
              "router. "},
    };
    for (const auto& [code, text] : rows)
        EXPECT_EQ(text, ErrorText(code)) << code;
}

TEST(ErrorTextTest, EveryCodeHasItsFormAndNoneIsLongerThan767)
{
    size_t longest = 0;
    uint32_t longestCode = 0;
    for (uint32_t code = 600; code <= 781; ++code)
    {
        const std::string text = ErrorText(code);
        // These two codes inside the range have no text of their own and get the general one.
        if (code == 759 || code == 762)
        {
            EXPECT_EQ("Unbekannter Fehler. Bitte versuchen sie es erneut", text);
            continue;
        }
        const std::string head = (code == 724 ? " " : "") + std::to_string(code) + " ";
        // Searching backwards from position 0 can match just at the start, so this tests how the
        // text begins.
        EXPECT_EQ(0u, text.rfind(head, 0)) << text;
        // Asks for more than the code and the closing blank: a text for 600 must be longer than
        // five characters.
        EXPECT_GT(text.size(), head.size() + 1) << code;
        EXPECT_EQ(' ', text.back()) << code;
        if (text.size() > longest)
        {
            longest = text.size();
            longestCode = code;
        }
    }
    // A caller's buffer needs at least 323 bytes, the closing null included.
    EXPECT_EQ(322u, longest);
    EXPECT_EQ(767u, longestCode);
}

TEST(ErrorTextTest, OtherCodesGetTheGeneralText)
{
    // 599 and 782 lie directly outside the range. ErrorText also checks that the call returns 0
    // for such codes.
    for (uint32_t code : {0u, 6u, 599u, 782u, 1223u})
        EXPECT_EQ("Unbekannter Fehler. Bitte versuchen sie es erneut", ErrorText(code)) << code;
}
} // namespace

namespace
{
TEST(DialStringTest, NumbersTheExchangeMayTakeAndUnreadableStrings)
{
    using Numbers = std::vector<std::string>;
    struct Case
    {
        const char* text;
        bool readable;
        Numbers numbers;
    };
    // The first number is the whole string as digits; the others begin behind a pause or a
    // carrier. In "010012 0049 900" the carrier 01001 leaves 20049900, and 010012 leaves 0049900,
    // where 0049 becomes 0 and gives 0900. In "0W+49 30" the plus becomes 00 in the whole number,
    // and behind the pause +49 becomes 0.
    const Case cases[] = {
        {"", true, {""}},
        {"(030) 12-34", true, {"0301234"}},
        {"0192658", true, {"0192658"}}, // one of the product's numbers, no carrier in it
        {"01019 0190 123", true, {"010190190123", "0190123"}},
        {"010012 0049 900", true, {"0100120049900", "20049900", "0900"}},
        {"+49 (0)30 1", true, {"0301"}},
        {"0W+49 30", true, {"0004930", "030"}},
        {"*31#0137", true, {"0137", "0137"}},
        {"0,P1", true, {"01", "1", "1"}},
        {"030!0190@1$2", true, {"030019012", "019012", "12", "2"}},
        {"0301234567#", true, {"0301234567"}},
        {"0301234567#,W", true, {"0301234567"}},
        {"#31 0190", false, {}},
        {"0*31", false, {}},
    };
    for (const Case& c : cases)
    {
        // The old content must not survive: an unreadable string has to leave an empty list.
        Numbers numbers{"alt"};
        EXPECT_EQ(c.readable, CDialString::Read(c.text, numbers)) << '"' << c.text << '"';
        EXPECT_EQ(c.numbers, numbers) << '"' << c.text << '"';
    }
    // The cut is made at both possible lengths, shorter carrier first: 01001 leaves 201230 and
    // 010012 leaves 01230. For 0193001 the longer carrier uses up everything and leaves an empty
    // number; 0192 is too short for either.
    EXPECT_EQ((Numbers{"201230", "01230"}), CDialString::BehindCarrier("01001201230"));
    EXPECT_EQ((Numbers{"01", ""}), CDialString::BehindCarrier("0193001"));
    EXPECT_EQ(Numbers{}, CDialString::BehindCarrier("0192"));
}

TEST(DialStringTest, ThePrefixJoinsTheNumberUnlessItIsOneOutsideLineDigit)
{
    using Numbers = std::vector<std::string>;
    struct Case
    {
        const char* prefix;
        const char* number;
        bool readable;
        Numbers numbers;
    };
    // The number alone comes first, then prefix and number joined. With "01" and "90123" neither
    // part looks like 0190, but joined they give 0190123; the last item is that string without its
    // first digit. A lone "0", with or without a pause, adds nothing to the list.
    const Case cases[] = {
        {"", "0301234", true, {"0301234", "0301234"}},
        {"0", "0301234", true, {"0301234"}},
        {"0,", "0301234", true, {"0301234"}},
        {"01", "90123", true, {"90123", "0190123", "190123"}},
        {"*31#", "0137", true, {"0137", "0137", "0137"}}, // a code dials no digit
        {"#31", "0301234", false, {}},
        {"0", "0*31", false, {}},
    };
    for (const Case& c : cases)
    {
        Numbers numbers{"alt"};
        EXPECT_EQ(c.readable, CDialString::OnTheLine(c.prefix, c.number, numbers))
            << c.prefix << " " << c.number;
        EXPECT_EQ(c.numbers, numbers) << c.prefix << " " << c.number;
    }
}
} // namespace
