/*
 * Checks how CDalvanoApp parses a command line: which option combinations pass, which German error
 * text a refused one leaves, and what its getters report afterwards. Signatures carry a time
 * stamp, so the parsing tests hold time still with a FakeClock and build their signatures relative
 * to that moment. The error texts are compared as Latin-1 bytes.
 */
#include "ui/core/DalvanoApp.h"
#include "platform/base/DateTime.h"
#include "platform/base/FakeClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Counted in days, with the time of day as the fraction: 0.375 * 24 = 9 hours.
constexpr double kNow = 46023.375; // 1 January 2026, 09:00
constexpr double kSecond = 1.0 / 86400.0;

// Gives a signature stamped the given number of seconds after kNow; a negative value makes an
// older one. The result is a 19-character stamp followed by the MD5 digest of that stamp.
std::string Sig(double secondsFromNow)
{
    return CDalvanoApp::MakeSignature(kNow + secondsFromNow * kSecond);
}

struct Case
{
    const char* what;
    std::vector<std::string> args;
    int result;
    const char* error;
};

TEST(DalvanoApp, CommandLineTable)
{
    // Has to exist before ParseOptions runs, because the age of a signature is measured against
    // this clock.
    platform::FakeClock clock(kNow);
    const std::string good = Sig(0);
    const std::vector<Case> cases = {
        {"no arguments", {}, 1, ""},
        {"minimised alone", {"-m"}, 1, ""},
        {"minimised twice", {"-m", "/M"}, 1, ""},
        {"signed connect", {"-connect", "-sig", good}, 1, ""},
        {"upper case with slash", {"/CONNECT", "/SIG", good}, 1, ""},
        {"the dial-up library's start", {"AfterDll0;0"}, 1, ""},
        {"its start in lower case", {"afterdll0;0"}, 0, "afterdll0;0 ist keine g\xfcltige Option."},
        {"a value after connect", {"-connect", "x"}, 0, "Option connect hat keine Parameter."},
        {"a value after btx", {"-btx", "x"}, 0, "Option btx hat keine Parameter."},
        {"a value after cut", {"-cut", "x"}, 0, "Option cut hat keine Parameter."},
        {"a value after exit", {"-exit", "x"}, 0, "Option exit hat keine Parameter."},
        {"unknown option", {"-dial"}, 0, "Unbekannte Option: dial"},
        {"btx without ras", {"-btx", "-sig", good}, 0, "Option btx erfordert auch option ras."},
        {"btx with ras", {"-btx", "-ras", "Netz", "-sig", good}, 1, ""},
        {"unsigned connect", {"-connect"}, 0, "Signatur ist nicht korrekt."},
        {"sig without value", {"-sig"}, 0, "Signatur ist nicht korrekt."},
        {"stamp 60 s old", {"-cut", "-sig", Sig(-60)}, 1, ""},
        {"stamp 60 s ahead", {"-cut", "-sig", Sig(60)}, 1, ""},
        {"stamp 61 s old", {"-cut", "-sig", Sig(-61)}, 0, "Signatur ist nicht korrekt."},
        {"stamp 61 s ahead", {"-cut", "-sig", Sig(61)}, 0, "Signatur ist nicht korrekt."},
        {"lower-case digest",
         {"-cut", "-sig",
          good.substr(0, 19) +
              [&]
              {
                  // The digest starts at index 19, right after "01.01.2026 09:00:00". Only its
                  // letters are lowered, so this row is refused for their case alone.
                  std::string d = good.substr(19);
                  for (char& c : d)
                      c = static_cast<char>(std::tolower(c));
                  return d;
              }()},
         0,
         "Signatur ist nicht korrekt."},
        {"trailing blank", {"-cut", "-sig", good + " "}, 0, "Signatur ist nicht korrekt."},
        {"digest of another stamp",
         {"-cut", "-sig", good.substr(0, 19) + Sig(1).substr(19)},
         0,
         "Signatur ist nicht korrekt."},
        {"short value", {"-cut", "-sig", "01.01.2026 09:00:00"}, 0, "Signatur ist nicht korrekt."},
        {"impossible date",
         {"-cut", "-sig", CDalvanoApp::Md5Hex("x").insert(0, "31.02.2026 09:00:00")},
         0,
         "Signatur ist nicht korrekt."},
        // -m hides the window; it lets no unsigned command through
        {"minimised unsigned connect", {"-m", "-connect"}, 0, "Signatur ist nicht korrekt."},
        {"minimised btx without ras",
         {"-m", "-btx", "-sig", good},
         0,
         "Option btx erfordert auch option ras."},
        {"minimised and signed", {"-m", "-exit", "-sig", good}, 1, ""},
    };
    for (const Case& c : cases)
    {
        // A new object for each row, so that no flag or error text is left over from the row
        // before.
        CDalvanoApp app;
        EXPECT_EQ(app.ParseOptions(c.args), c.result) << c.what;
        EXPECT_EQ(app.GetError(), c.error) << c.what;
    }
}

TEST(DalvanoApp, SignatureAgeCountsFromTheClocksWholeSecond)
{
    // 09:00:00.6 is still the second 09:00:00
    platform::FakeClock clock(kNow + 0.6 * kSecond);
    // The seconds count from kNow, not from the clock's extra 0.6 s. Were the fraction included,
    // the stamp at -60 would be 60.6 s old and refused.
    const std::pair<double, int> cases[] = {{-60, 1}, {-61, 0}, {60, 1}, {61, 0}, {0, 1}};
    for (const auto& [seconds, result] : cases)
    {
        CDalvanoApp app;
        EXPECT_EQ(app.ParseOptions({"-cut", "-sig", Sig(seconds)}), result) << seconds;
    }
}

TEST(DalvanoApp, FlagsAndFirstPlainArgument)
{
    platform::FakeClock clock(kNow);
    CDalvanoApp app;
    // One signature at the end covers both commands, -exit and -connect; -ras takes the argument
    // after it as its value.
    ASSERT_EQ(1, app.ParseOptions({"-exit", "-connect", "-m", "-ras", "Netz", "-sig", Sig(0)}));
    EXPECT_TRUE(app.IsExit());
    EXPECT_TRUE(app.IsConnect());
    EXPECT_TRUE(app.IsMinimized());
    EXPECT_FALSE(app.IsBtx());
    EXPECT_FALSE(app.IsCut());
    EXPECT_EQ(app.GetRasEntryName(), "Netz");
    EXPECT_TRUE(app.IsCommandDriven());

    CDalvanoApp dll;
    // Accepted without a signature, yet it does not count as a command.
    ASSERT_EQ(1, dll.ParseOptions({"AfterDll0;0"}));
    EXPECT_TRUE(CDalvanoApp::IsAfterDllArgument(dll.GetFirstPlainArgument()));
    EXPECT_FALSE(dll.IsCommandDriven());
}

TEST(DalvanoApp, Md5HexIsUpperCaseOverTheBytes)
{
    EXPECT_EQ(CDalvanoApp::Md5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
    // The digest is taken over just the 19 characters in front of it, which is why the table can
    // swap digests at that position.
    EXPECT_EQ(CDalvanoApp::MakeSignature(kNow),
              "01.01.2026 09:00:00" + CDalvanoApp::Md5Hex("01.01.2026 09:00:00"));
}
} // namespace
