/*
 * Runs CSettings against a registry store and compares typed getters and setters with the text
 * that is really stored. Raw and Put go round CSettings and use the user key directly, so a test
 * can see what a setter wrote or give a getter text that no setter would produce. A second
 * CSettings object made within a test shows whether a value lives in the store or in one object.
 * Installation folder and fallback login are written to the machine key instead.
 */
#include "settings/Settings.h"

#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/testsupport/ForkedChild.h"
#include "platform/testsupport/TempRoot.h"
#include "tariffs/TarifValues.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace std::string_literals;
using platform::Registry;
using platform::RegResult;
using platform::RegRoot;

namespace
{
class SettingsTest : public testing::Test
{
  protected:
    // Any result but Success gives the marker, so a missing value can't be mistaken for a stored
    // empty text or a single space.
    std::string Raw(const char* name)
    {
        std::string text;
        if (Registry::ReadText(RegRoot::CurrentUser, CRegistry::kUserKeyPath, name, text) !=
            RegResult::Success)
            return "<missing>";
        return text;
    }
    void Put(const char* name, const std::string& text)
    {
        ASSERT_EQ(Registry::WriteText(RegRoot::CurrentUser, CRegistry::kUserKeyPath, name, text),
                  RegResult::Success);
    }
    // Members are built in this order and destroyed in reverse, so the settings object exists only
    // while the temporary root does.
    platform::test::TempRoot m_root;
    CSettings m_settings;
};

// The first character is flag 0, so a position in the text is the index of the flag, as in the
// stored Filter value.
std::string Flags(const CSettings::FilterFlags& f)
{
    std::string s;
    for (bool b : f)
        s += b ? '1' : '0';
    return s;
}
} // namespace

TEST_F(SettingsTest, FreshStoreGivesEveryDefaultAndWritesNothing)
{
    CSettings& s = m_settings;
    // The table holds callables, so each getter runs in the loop below and not while the table is
    // built. GetDefaultKey and GetDefaultKeyR are left out because reading them stores a new id,
    // which would spoil the check that nothing is written. Where getters are joined in one row,
    // such as the tariff and banner texts, a single one that is not empty fails the row.
    const std::pair<const char*, std::function<std::string()>> cases[] = {
        {"DEFAULT", [&] { return s.GetDefaultDFUDeviceName(); }},
        {"modem", [&] { return s.GetDefaultDFUDeviceTyp(); }},
        {"", [&] { return s.GetDefaultDialString(); }},
        {"", [&] { return s.GetCurrentTarif(); }},
        {"", [&] { return s.GetCheckTarif(); }},
        {"", [&] { return s.GetCurrentDialer(); }},
        {"", [&] { return s.GetMessageOfDay(); }},
        {"", [&] { return s.GetDefaultConnection(); }},
        {"", [&] { return s.GetUpdateFrequence(); }},
        {"", [&] { return s.GetAutomatic(); }},
        {"000000", [&] { return Flags(s.GetFilter()); }},
        {"", [&] { return s.GetFilterProvider(); }},
        {"", [&] { return s.GetNotInFilterProvider(); }},
        {"0", [&] { return s.GetPOP3(); }},
        {"1", [&] { return std::to_string(s.GetSSLLogin()); }},
        {"", [&] { return s.GetPOP3Postfach(); }},
        {"", [&] { return s.GetDefaultBit(); }},
        {"", [&] { return s.GetPOPSpeichern(); }},
        {"2", [&] { return std::to_string(s.GetMaxDialAttempts()); }},
        {"1", [&] { return std::to_string(s.GetWaitingTimeForDialAttempts()); }},
        {"", [&] { return s.GetBannerTime(); }},
        {"0", [&] { return std::to_string(s.GetProviderCheck()); }},
        {"0", [&] { return s.GetRechnungsTyp(); }},
        {"0,0,0,0",
         [&]
         {
             auto r = s.GetProviderGroesse();
             return platform::FormatC("%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
         }},
        {"1", [&] { return std::to_string(s.GetShowQuickTestInfo()); }},
        {"1", [&] { return std::to_string(s.GetProviderTyp()); }},
        {"", [&] { return s.GetPATH(); }},
        {"https://www.korvx.example/", [&] { return s.GetUrlOfDay(); }},
        {"https://update.korvx.example/update", [&] { return s.GetAutoUpdaterUrl(); }},
        {"",
         [&] { return s.GetTarifUrl() + s.GetTarifDate() + s.GetDailyTip() + s.GetBannerUrl(); }},
        {"ON", [&] { return s.GetReportingSend(); }},
        {"0", [&] { return std::to_string(s.GetTracking()) + s.GetTarifUpdateTip(); }},
        {"0", [&] { return std::to_string(s.GetExpertMode()); }},
        {"msg-3.0.xml", [&] { return CSettings::GetServerInfoFileName(); }},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].second(), cases[i].first) << "case " << i;
    // This has to come after the loop, as it proves that none of the getters above created even
    // the topmost key.
    EXPECT_FALSE(Registry::KeyExists(RegRoot::CurrentUser, "Software"))
        << "defaults are not written";

    // The price is held twice, by the provider and by its values object, and both must agree. For
    // the login only the length and the equality of name and password are checked, not the text
    // itself.
    CTarifProvider* fallback = s.GetDefaultProvider();
    EXPECT_EQ(fallback->GetId(), "id-10034");
    EXPECT_FLOAT_EQ(fallback->GetPrice(), 1.48f);
    ASSERT_NE(fallback->GetValues(), nullptr);
    EXPECT_FLOAT_EQ(fallback->GetValues()->GetPrice(), 1.48f);
    EXPECT_EQ(fallback->GetUserName(), fallback->GetPassword());
    EXPECT_EQ(fallback->GetUserName().size(), 3u);
}

TEST_F(SettingsTest, FallbackLoginIsAMachineSetting)
{
    // Taken before the machine values are written. The built-in name and password are equal, so
    // this name can stand for the password at the end of the test.
    const std::string builtIn = m_settings.GetDefaultProvider()->GetUserName();
    ASSERT_EQ(RegResult::Success,
              Registry::WriteText(RegRoot::LocalMachine, CRegistry::kMachineKeyPath,
                                  CSettings::kFallbackUserNameValue, "benutzer"));
    ASSERT_EQ(RegResult::Success,
              Registry::WriteText(RegRoot::LocalMachine, CRegistry::kMachineKeyPath,
                                  CSettings::kFallbackPasswordValue, "kennwort"));
    // A new object is made after each change to the machine key, so the result does not depend on
    // when an object reads the login.
    CSettings configured;
    EXPECT_EQ(configured.GetDefaultProvider()->GetUserName(), "benutzer");
    EXPECT_EQ(configured.GetDefaultProvider()->GetPassword(), "kennwort");
    // A single space is the stored form of an empty text, so this is a password setting that
    // exists but is empty.
    ASSERT_EQ(RegResult::Success,
              Registry::WriteText(RegRoot::LocalMachine, CRegistry::kMachineKeyPath,
                                  CSettings::kFallbackPasswordValue, " "));
    CSettings blank;
    EXPECT_EQ(blank.GetDefaultProvider()->GetPassword(), builtIn) << "an empty setting keeps it";
}

TEST_F(SettingsTest, TextsNumbersAndFlagsRoundTrip)
{
    // An empty text is stored as one space and turned back into an empty text on reading. Code
    // that reads the store without CSettings must expect that space.
    m_settings.SetCurrentTarif("");
    EXPECT_EQ(Raw("CurrentTarif"), " ");
    EXPECT_EQ(m_settings.GetCurrentTarif(), "");
    Put("CheckTarif", " ");
    EXPECT_EQ(m_settings.GetCheckTarif(), "");
    m_settings.SetDefaultDFUDeviceName("ISDN-Karte");
    EXPECT_EQ(CSettings().GetDefaultDFUDeviceName(), "ISDN-Karte") << "another instance sees it";
    m_settings.SetMaxDialAttempts(7);
    EXPECT_EQ(Raw("MaxDialAttempts"), "7");
    EXPECT_EQ(m_settings.GetMaxDialAttempts(), 7);
    // The default is 1, so a result of 0 shows that this text is read as the number zero and does
    // not fall back.
    Put("SSLLogin", "0x");
    EXPECT_EQ(m_settings.GetSSLLogin(), 0);
    m_settings.SetProviderTyp(false);
    EXPECT_EQ(Raw("ProviderTyp"), "0");
    EXPECT_FALSE(m_settings.GetProviderTyp());
    // The default is true, but it applies only while the value is missing: a stored text that is
    // no number reads as false.
    Put("ShowQuickTestInfo", "ja");
    EXPECT_FALSE(m_settings.GetShowQuickTestInfo());
    m_settings.SetLastNtpConnect(-5);
    EXPECT_EQ(Raw("LastNtpConnect"), "-5");
}

TEST_F(SettingsTest, ProviderCheck)
{
    // The whole text has to match, and case matters: "X" gives -1 but "x" gives 0, and "12" gives
    // 0 rather than the 1 of its first digit.
    const std::pair<const char*, int> reads[] = {{"1", 1}, {"2", 2}, {"X", -1}, {"x", 0},
                                                 {"3", 0}, {"", 0},  {"12", 0}};
    for (const auto& [text, value] : reads)
    {
        Put("ProviderCheck", text);
        EXPECT_EQ(m_settings.GetProviderCheck(), value) << text;
    }
    // Writing does not mirror reading: -1 is stored as "0", so a state read from "X" does not
    // survive being written back.
    const std::pair<int, const char*> writes[] = {
        {1, "1"}, {2, "2"}, {-1, "0"}, {0, "0"}, {5, "0"}};
    for (const auto& [value, text] : writes)
    {
        m_settings.SetProviderCheck(value);
        EXPECT_EQ(Raw("ProviderCheck"), text) << value;
    }
}

TEST_F(SettingsTest, FilterAndWindowRectangle)
{
    // Each position counts by itself. A text that is too short leaves the remaining flags off, a
    // character such as x turns its own flag off without stopping the read, and a seventh
    // character is ignored.
    const std::pair<const char*, const char*> filters[] = {
        {"10", "100000"}, {"111111", "111111"}, {"0101x1", "010101"}, {"1111111", "111111"}};
    for (const auto& [stored, flags] : filters)
    {
        Put("Filter", stored);
        EXPECT_EQ(Flags(m_settings.GetFilter()), flags) << stored;
    }
    CSettings::FilterFlags f{};
    f[CSettings::kFilterNoBaseFee] = true;
    f[CSettings::kFilterTakt60] = true;
    m_settings.SetFilter(f);
    EXPECT_EQ(Raw("Filter"), "000101");
    EXPECT_EQ(m_settings.GetFilter(), f);

    // The stored order is bottom, left, right, top, unlike the order of the assignments here. Four
    // different numbers are used so that two swapped fields would show.
    CSettings::Rect r;
    r.left = 10;
    r.top = 20;
    r.right = 300;
    r.bottom = 400;
    m_settings.SetProviderGroesse(r);
    EXPECT_EQ(Raw("ProviderGroesse"), "400,10,300,20");
    EXPECT_EQ(m_settings.GetProviderGroesse(), r);
    // Fields that are missing at the end read as 0: "5,6" fills bottom and left and leaves right
    // and top at 0.
    Put("ProviderGroesse", "5,6");
    r = m_settings.GetProviderGroesse();
    EXPECT_EQ(r.bottom, 5);
    EXPECT_EQ(r.left, 6);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.top, 0);
}

TEST_F(SettingsTest, HttpsAndInstallationFolder)
{
    EXPECT_EQ(CSettings::ForceHttps("http://a.example/t.dat"), "https://a.example/t.dat");
    EXPECT_EQ(CSettings::ForceHttps("https://a.example/"), "https://a.example/");
    EXPECT_EQ(CSettings::ForceHttps("ftp://a.example/"), "ftp://a.example/");
    EXPECT_EQ(CSettings::ForceHttps("HTTP://a.example/"), "HTTP://a.example/");
    m_settings.SetTarifUrl("http://t.example/tarif.dat");
    EXPECT_EQ(m_settings.GetTarifUrl(), "https://t.example/tarif.dat");
    m_settings.SetBannerUrl("http://b.example/r.gif");
    EXPECT_EQ(m_settings.GetBannerUrl(), "https://b.example/r.gif");
    m_settings.SetAutoUpdaterUrl("http://u.example/update");
    EXPECT_EQ(m_settings.GetAutoUpdaterUrl(), "https://u.example/update");
    // Unlike the three addresses above, this one keeps http as it was set.
    m_settings.SetUrlOfDay("http://d.example/");
    EXPECT_EQ(m_settings.GetUrlOfDay(), "http://d.example/");

    // Exactly one trailing backslash is dropped, so a path with two keeps one and a lone backslash
    // becomes empty. The single space is again the stored form of an empty text.
    const std::pair<const char*, const char*> paths[] = {{"C:\\Dalvano\\", "C:\\Dalvano"},
                                                         {"C:\\Dalvano\\\\", "C:\\Dalvano\\"},
                                                         {"/opt/dalvano", "/opt/dalvano"},
                                                         {" ", ""},
                                                         {"\\", ""}};
    for (const auto& [stored, read] : paths)
    {
        ASSERT_EQ(
            RegResult::Success,
            Registry::WriteText(RegRoot::LocalMachine, CRegistry::kMachineKeyPath, "PATH", stored));
        EXPECT_EQ(m_settings.GetPATH(), read) << stored;
    }
}

// Both children are made to create an id while the parent blocks writing to the store, so neither
// can store its own before the other has started. One byte steers each stage: the child sends r
// when connected, the parent sends g for each id, and the child answers d when its result file is
// written.
TEST_F(SettingsTest, TwoProcessesMakingAnIdAtOnceGetTheSameOne)
{
    Put("CurrentTarif", "01.01.2026"); // the store exists before the children start
    const std::function<std::string(CSettings&)> getters[] = {
        [](CSettings& s) { return s.GetDefaultKey(); },
        [](CSettings& s) { return s.GetDefaultKeyR(); }};
    // Each child and id gets a file of its own, so the parent can compare the results without the
    // children overwriting each other.
    const auto result = [this](int child, size_t id)
    { return m_root.File("id-" + std::to_string(child) + "-" + std::to_string(id)); };
    std::vector<std::unique_ptr<platform::test::ForkedChild>> children;
    // The child number is captured by value because the loop changes it; the other captures are
    // references to locals declared before the children.
    for (int c = 0; c < 2; ++c)
        children.push_back(std::make_unique<platform::test::ForkedChild>(
            [&, c](int commands, int report)
            {
                CSettings settings;
                settings.GetCurrentTarif(); // connected before the store is held
                (void)!::write(report, "r", 1);
                for (size_t id = 0; id < std::size(getters); ++id)
                {
                    char go = 0;
                    // A read that does not deliver one byte, as when the other end of the pipe is
                    // closed, ends the child instead of leaving it waiting.
                    if (::read(commands, &go, 1) != 1)
                        return;
                    // The file has to be complete before d is sent, because the parent opens it as
                    // soon as both answers are in.
                    platform::AtomicReplace(result(c, id), getters[id](settings));
                    (void)!::write(report, "d", 1);
                }
            }));
    // The parent waits for both connections before it takes the lock, otherwise a child could be
    // held up while connecting and not while storing its id.
    for (auto& child : children)
        ASSERT_EQ(child->Receive(), 'r');
    for (size_t id = 0; id < std::size(getters); ++id)
    {
        // while the store is held both find no id and wait to store their own
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Registry::StorePath().c_str(), &db), SQLITE_OK);
        // BEGIN IMMEDIATE takes SQLite's write lock at once. Other connections can then still
        // read, and so find that there is no id, but their writes have to wait for the COMMIT.
        ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        for (auto& child : children)
            ASSERT_TRUE(child->Send('g'));
        // Gives both children time to look for the id and reach their write before the lock is
        // released.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        for (auto& child : children)
            ASSERT_EQ(child->Receive(), 'd');
        std::string first;
        std::string second;
        ASSERT_TRUE(platform::ReadWholeFile(result(0, id), first));
        ASSERT_TRUE(platform::ReadWholeFile(result(1, id), second));
        // Rules out two empty or cut-off texts that would pass the comparison below. The client id
        // has 20 characters and the report id more than 32.
        EXPECT_GT(first.size(), 15u) << id;
        EXPECT_EQ(first, second) << id;
        // The parent must read the same id too, which shows that it was stored and not merely
        // returned to the children.
        EXPECT_EQ(getters[id](m_settings), first) << id;
    }
    for (auto& child : children)
        child->Reap();
}

TEST_F(SettingsTest, ClientAndReportIdsAreMadeOnceAndKept)
{
    const std::string key = m_settings.GetDefaultKey();
    ASSERT_EQ(key.size(), 5u + 15u);
    EXPECT_EQ(key.substr(0, 5), "time=");
    EXPECT_EQ(key.find_first_not_of("0123456789", 5), std::string::npos) << key;
    // Only the 15 digits are stored; the prefix is added on reading, which is why "42" below comes
    // back as "time=42".
    EXPECT_EQ(Raw("DefaultKey"), key.substr(5));
    EXPECT_EQ(CSettings().GetDefaultKey(), key);
    // A stored value of one character counts as no id and is replaced by a new one of full length,
    // while the two characters of the next case are kept.
    Put("DefaultKey", "7");
    const std::string renewed = m_settings.GetDefaultKey();
    EXPECT_EQ(renewed.size(), 20u);
    Put("DefaultKey", "42");
    EXPECT_EQ(m_settings.GetDefaultKey(), "time=42");

    const std::string report = m_settings.GetDefaultKeyR();
    // 32 characters are the GUID part, so at least one digit must stand before it; 64 is the upper
    // limit for the whole id.
    EXPECT_GT(report.size(), 32u);
    EXPECT_LE(report.size(), 64u);
    EXPECT_EQ(Raw("DefaultKeyR"), report);
    EXPECT_EQ(m_settings.GetDefaultKeyR(), report);
    // the free-space digits, then GUID digits
    EXPECT_EQ(report.find_first_not_of("0123456789ABCDEF"), std::string::npos) << report;

    // The values have leading zeros on purpose: 0xA1 must become 00A1, and the bytes, multiples of
    // 17, become 00, 11 up to 77. Without the padding the text would be shorter than 32
    // characters.
    platform::Guid g;
    g.data1 = 0x1A2B3C4D;
    g.data2 = 0x0E0F;
    g.data3 = 0xA1;
    for (int i = 0; i < 8; ++i)
        g.data4[i] = static_cast<uint8_t>(i * 17);
    EXPECT_EQ(CSettings::MakeGuidText(g), "1A2B3C4D0E0F00A10011223344556677");
}

TEST_F(SettingsTest, MailboxPasswordIsStoredEnciphered)
{
    m_settings.SetDefaultBit("Geheim123");
    std::string raw;
    ASSERT_EQ(
        Registry::ReadBinary(RegRoot::CurrentUser, CRegistry::kUserKeyPath, "DefaultBit", raw),
        RegResult::Success);
    // The enciphered value is as long as the password, one byte per character, with nothing added.
    EXPECT_EQ(raw.size(), 9u);
    EXPECT_EQ(raw.find("Geheim"), std::string::npos);
    EXPECT_EQ(CSettings().GetDefaultBit(), "Geheim123");

    // A password is cut to its first 50 characters, so of the 60 set here the last 10 are lost
    // without an error.
    const std::string sixty(60, 'p');
    m_settings.SetDefaultBit(sixty);
    EXPECT_EQ(m_settings.GetDefaultBit(), sixty.substr(0, 50));
    m_settings.SetDefaultBit("");
    EXPECT_EQ(m_settings.GetDefaultBit(), "");
    // a value longer than the reader's buffer reads as no password
    ASSERT_EQ(RegResult::Success,
              Registry::WriteBinary(RegRoot::CurrentUser, CRegistry::kUserKeyPath, "DefaultBit",
                                    std::string(101, 'z')));
    EXPECT_EQ(m_settings.GetDefaultBit(), "");
}

TEST_F(SettingsTest, AppDataFolderAndExpertMode)
{
    // The last part is joined with a backslash even though the root is a path of the host system.
    EXPECT_EQ(m_settings.GetAppDataFolder(), m_root.File("data") + "\\Dalvano");
    m_settings.SetExpertMode(1);
    EXPECT_EQ(m_settings.GetExpertMode(), 1);
    EXPECT_EQ(CSettings().GetExpertMode(), 0) << "in memory of one instance only";
}

TEST_F(SettingsTest, ProductVersionFromTheProgramsVersionNote)
{
    const std::string folder = m_root.File("install");
    ASSERT_TRUE(platform::MakeDirectories(folder));
    ASSERT_EQ(RegResult::Success,
              Registry::WriteText(RegRoot::LocalMachine, CRegistry::kMachineKeyPath, "PATH",
                                  folder + "\\"));
    // With the folder present but no program in it, the version is an empty text and not an error.
    EXPECT_EQ(m_settings.GetProductVersion(), "") << "no program file";

    std::string probe;
    ASSERT_TRUE(platform::ReadWholeFile(VERSION_PROBE_EXE, probe));
    // only the installed program counts, not a file under its Windows name
    ASSERT_TRUE(platform::AtomicReplace(folder + "/Dalvano.exe", probe, 0755));
    EXPECT_EQ(m_settings.GetProductVersion(), "");
    const std::string exe = folder + "/Dalvano";
    ASSERT_TRUE(platform::AtomicReplace(exe, probe, 0755));
    EXPECT_EQ(m_settings.GetProductVersion(), "3, 0, 0, 7");

    // The literal is split because E is a hexadecimal digit and would otherwise become part of the
    // \x7f escape. The file thus starts like an ELF program but has no version to read.
    ASSERT_TRUE(platform::AtomicReplace(exe, "\x7f"
                                             "ELF without a note"));
    EXPECT_EQ(m_settings.GetProductVersion(), "");
}

TEST_F(SettingsTest, NumbersOutsideTheirOptionsPageRangeReadAsTheDefault)
{
    struct Case
    {
        const char* value;
        const char* stored;
        int read;
    };
    // Thirty digits fit no integer type, so this shows that an overflowing number gives the
    // default and not a wrapped value. The table keeps pointers into this string, which must
    // therefore outlive it.
    const std::string nines(30, '9');
    // The limits are tested from both sides where it matters: 10000 dial attempts are accepted and
    // 10001 give the default 2. Zero is valid as a waiting time but not as a number of attempts or
    // as the server information timeout.
    const Case cases[] = {
        {"MaxDialAttempts", nines.c_str(), 2},
        {"MaxDialAttempts", "0", 2},
        {"MaxDialAttempts", "-3", 2},
        {"MaxDialAttempts", "zwei", 2},
        {"MaxDialAttempts", "1", 1},
        {"MaxDialAttempts", "10000", 10000},
        {"MaxDialAttempts", "10001", 2},
        {"WaitingTimeForDialAttempts", "4294968", 1},
        {"WaitingTimeForDialAttempts", "-1", 1},
        {"WaitingTimeForDialAttempts", "0", 0},
        {"WaitingTimeForDialAttempts", "9999", 9999},
        {"SSLLogin", "2", 1},
        {"SSLLogin", "0", 0},
        {"ServerInfoTimeout", "0", 300},
        {"ServerInfoTimeout", "86401", 300},
        {"ServerInfoTimeout", "5", 5},
        {"TarifDownloadTimeout", nines.c_str(), 600},
        {"TarifDownloadTimeout", "86400", 86400},
    };
    const std::map<std::string, std::function<int()>> getters = {
        {"MaxDialAttempts", [&] { return m_settings.GetMaxDialAttempts(); }},
        {"WaitingTimeForDialAttempts", [&] { return m_settings.GetWaitingTimeForDialAttempts(); }},
        {"SSLLogin", [&] { return m_settings.GetSSLLogin(); }},
        {"ServerInfoTimeout", [&] { return m_settings.GetServerInfoTimeout(); }},
        {"TarifDownloadTimeout", [&] { return m_settings.GetTarifDownloadTimeout(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.value) + " = " + c.stored);
        Put(c.value, c.stored);
        // at() throws for a name that has no getter, so a misspelt row fails instead of being
        // skipped.
        EXPECT_EQ(getters.at(c.value)(), c.read);
    }
    // the update choice is the index of one of two lines
    const std::pair<const char*, const char*> choices[] = {
        {"1", "1"}, {"0", "0"}, {"2", ""}, {"-1", ""}, {"immer", ""}};
    // A text that is not one of the two indexes reads as empty, the same result as for a value
    // that was never stored.
    for (const auto& [stored, read] : choices)
    {
        Put("UpdateFrequence", stored);
        EXPECT_EQ(m_settings.GetUpdateFrequence(), read) << stored;
    }
}
