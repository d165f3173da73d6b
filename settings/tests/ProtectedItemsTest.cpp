/*
 * Checks how the settings keep their protected items in the registry: under enciphered names, as
 * text followed by a separator and a digest, read back through verification and parsing. The usual
 * path stores with one CSettings, builds a second one that starts from defaults, loads the item
 * and compares, so that the value seen must have come from the store. Other tests change the raw
 * registry data between these steps, or call the verifying, escaping and naming functions
 * directly. The fixture gives each test a temporary root of its own, so no test sees another's
 * items.
 */
#include "settings/ProtectedRecords.h"
#include "settings/Settings.h"
#include "settings/ShellHelpers.h"

#include "platform/base/Crypto.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

using platform::Registry;
using platform::RegResult;
using platform::RegRoot;
using R = CProtectedRecords;

namespace
{
const std::string kSubKey =
    std::string(CRegistry::kUserKeyPath) + "\\" + CRegistry::kProtectedSubKey;

// The name checks and the round trip loop over this table, and its size is the number of distinct
// names they expect. An item missing here would escape those checks.
const char* const kItems[] = {CSettings::kConnectionWatch, CSettings::kRasEntryWatch,
                              CSettings::kAutoStartWatch,  CSettings::kDialerPreselection,
                              CSettings::kValidRasNumbers, CSettings::kValidRasEntries,
                              CSettings::kRasEntries,      CSettings::kMyAutostart};

// Holds the temporary root and the settings object that writes into it. m_root is declared before
// m_settings, so the root is in place when the settings are constructed and is still there when
// they are destroyed.
class ProtectedItemsTest : public testing::Test
{
  protected:
    // Changes one byte of the stored (enciphered) item.
    void FlipStoredByte(const char* item, size_t index)
    {
        // The registry value is not called by the item's plain name; it has to be worked out from
        // the item and the key in use. An ASSERT that fails in here leaves only this helper, and
        // the calling test runs on.
        const std::string name =
            m_settings.ProtectedValueName(item, m_settings.GetProtectionPassphrase());
        std::string data;
        ASSERT_EQ(Registry::ReadBinary(RegRoot::CurrentUser, kSubKey, name, data),
                  RegResult::Success);
        ASSERT_LT(index, data.size());
        // XOR with 0x20 turns over exactly one bit, so the byte is sure to differ from before
        // while the length of the data stays the same.
        data[index] = static_cast<char>(data[index] ^ 0x20);
        ASSERT_EQ(Registry::WriteBinary(RegRoot::CurrentUser, kSubKey, name, data),
                  RegResult::Success);
    }
    // Flattens a list to "name=number" strings in list order, so one comparison covers the count,
    // the order and both fields.
    std::vector<std::string> Names(const CRasEntryList& list)
    {
        std::vector<std::string> out;
        for (const auto& item : list)
            out.push_back(item->GetName() + "=" + item->GetNumber());
        return out;
    }

    platform::test::TempRoot m_root;
    CSettings m_settings;
};
} // namespace

TEST_F(ProtectedItemsTest, EncipheredValueNamesAreDistinctAndFreeOfZeroBytes)
{
    std::set<std::string> folded;
    for (const char* item : kItems)
    {
        const std::string name =
            m_settings.ProtectedValueName(item, m_settings.GetProtectionPassphrase());
        // Enciphering keeps the length, so a name shorter than its item would mean that a zero
        // byte had ended it early.
        EXPECT_EQ(name.size(), std::string(item).size()) << item << " was cut at a zero byte";
        EXPECT_NE(name, item);
        // the built-in key's names are the enciphered names themselves
        EXPECT_EQ(name, m_settings.EncipheredName(item, m_settings.GetProtectionPassphrase()));
        // Two names that differ only in case would be one value in the store, the later write
        // replacing the earlier. Folding them first makes such a pair shrink the set and fail the
        // count below.
        folded.insert(platform::ToLowerAscii(name)); // the store folds ASCII case
    }
    EXPECT_EQ(folded.size(), std::size(kItems));
    // The built-in key text is 514 characters, all of them lower-case hex digits; the random keys
    // further down are built to the same shape.
    EXPECT_EQ(m_settings.GetProtectionPassphrase().size(), 514u);
    EXPECT_EQ(m_settings.GetProtectionPassphrase().find_first_not_of("0123456789abcdef"),
              std::string::npos);
}

TEST_F(ProtectedItemsTest, EveryItemRoundTripsThroughTheStore)
{
    m_settings.StoreProtectedItem(CSettings::kConnectionWatch, "1");
    m_settings.StoreProtectedItem(CSettings::kRasEntryWatch, "0");
    m_settings.StoreProtectedItem(CSettings::kAutoStartWatch, "0");
    // a line of another writer, its description's comma not escaped
    m_settings.StoreProtectedItem(CSettings::kDialerPreselection,
                                  "0190,Dialer,alt\n" + R::MakePreselectionRecord("0900", ""));
    m_settings.StoreProtectedItem(CSettings::kValidRasNumbers, R::MakeRecord({"Oma", "0301234"}) +
                                                                   R::MakeRecord({"Bank", "089"}));
    // The third field is the permission flag: "1" lets the entry into the list, while "0" is
    // stored as well but left out on parsing. That is why only Arbeit shows up below.
    m_settings.StoreProtectedItem(CSettings::kValidRasEntries,
                                  R::MakeRecord({"Arbeit", "0401", "1"}) +
                                      R::MakeRecord({"Verboten", "0190", "0"}));
    m_settings.StoreProtectedItem(CSettings::kRasEntries, R::MakeRecord({"Arbeit", "0401"}));
    m_settings.StoreProtectedItem(CSettings::kMyAutostart,
                                  R::MakeRecord({"Tray", "/usr/bin/tray -q", "4"}));
    // the writer's own object changed at once
    EXPECT_EQ(m_settings.GetConnectionWatch(), 1);
    EXPECT_EQ(Names(m_settings.GetValidRasEntries()), (std::vector<std::string>{"Arbeit=0401"}));

    // A new object holds the default 3 until something is loaded. The 1 seen after the loop can
    // therefore only come from the store, not from the object that wrote it.
    CSettings fresh;
    EXPECT_EQ(fresh.GetConnectionWatch(), 3);
    for (const char* item : kItems)
        EXPECT_TRUE(fresh.LoadProtectedItem(item)) << item;
    EXPECT_EQ(fresh.GetConnectionWatch(), 1);
    EXPECT_EQ(fresh.GetRasEntryWatch(), 0);
    EXPECT_EQ(fresh.GetAutoStartWatch(), 0);
    EXPECT_EQ(fresh.GetDialerPreselection(),
              (std::vector<std::string>{"0190,Dialer,alt", "0900,"}));
    // SplitAtLastComma leaves its second output alone when there is no comma, so the preset word
    // would show that nothing was split. Here "0190,Dialer,alt" is cut at the last comma into
    // "0190,Dialer" and "alt".
    std::string prefix, description = "unchanged";
    SplitAtLastComma(fresh.GetDialerPreselection()[0], prefix, description);
    EXPECT_EQ(prefix, "0190,Dialer");
    EXPECT_EQ(description, "alt");
    EXPECT_EQ(Names(fresh.GetValidRasNumbers()),
              (std::vector<std::string>{"Oma=0301234", "Bank=089"}));
    EXPECT_EQ(Names(fresh.GetValidRasEntries()), (std::vector<std::string>{"Arbeit=0401"}));

    // The known entries and the known autostart items are checked by reading the stored text and
    // passing it to a static parser that fills a list of the caller's, instead of through a getter
    // of the settings.
    std::string text;
    ASSERT_TRUE(
        fresh.ReadProtectedItem(CSettings::kRasEntries, fresh.GetProtectionPassphrase(), text));
    CRasEntryList known;
    ASSERT_TRUE(CSettings::ParseRasEntries(text, known));
    EXPECT_EQ(Names(known), (std::vector<std::string>{"Arbeit=0401"}));
    ASSERT_TRUE(
        fresh.ReadProtectedItem(CSettings::kMyAutostart, fresh.GetProtectionPassphrase(), text));
    CAutostartList autostart;
    ASSERT_TRUE(CSettings::ParseMyAutostart(text, autostart));
    ASSERT_EQ(autostart.size(), 1u);
    EXPECT_EQ(autostart[0]->GetPath(), "/usr/bin/tray -q");
    EXPECT_EQ(autostart[0]->GetType(), 4);

    // missing items leave the defaults
    platform::test::TempRoot empty;
    // Constructed after the second root, so it looks into a store where nothing was written. The
    // load reports false and the 13 built-in prefixes remain.
    CSettings none;
    EXPECT_FALSE(none.LoadProtectedItem(CSettings::kValidRasNumbers));
    EXPECT_EQ(none.GetDialerPreselection().size(), 13u);
}

TEST_F(ProtectedItemsTest, DamagedItemsAreRejectedAndDefaultsStay)
{
    m_settings.StoreProtectedItem(CSettings::kConnectionWatch, "0");
    m_settings.StoreProtectedItem(CSettings::kDialerPreselection,
                                  R::MakePreselectionRecord("0137", ""));
    m_settings.StoreProtectedItem(CSettings::kValidRasNumbers, R::MakeRecord({"Oma", "030"}));
    FlipStoredByte(CSettings::kConnectionWatch, 0);    // the value part
    FlipStoredByte(CSettings::kDialerPreselection, 8); // inside the tail
    FlipStoredByte(CSettings::kValidRasNumbers, 4);    // a separator
    // Loading still returns true for the damaged items, because the result tells that the item was
    // found and read, not that its content was accepted. Callers can't take true as proof of a
    // valid item; here the defaults below show the rejection.
    CSettings fresh;
    for (const char* item :
         {CSettings::kConnectionWatch, CSettings::kDialerPreselection, CSettings::kValidRasNumbers})
        EXPECT_TRUE(fresh.LoadProtectedItem(item));
    EXPECT_EQ(fresh.GetConnectionWatch(), 3);
    // The built-in list runs from "0190," to "118,". Had the stored record been accepted, the list
    // would hold the single prefix 0137 instead.
    const auto& prefixes = fresh.GetDialerPreselection();
    ASSERT_EQ(prefixes.size(), 13u);
    EXPECT_EQ(prefixes.front(), "0190,");
    EXPECT_EQ(prefixes.back(), "118,");
    EXPECT_TRUE(fresh.GetValidRasNumbers().empty());

    // a rejected item keeps what the object held before
    fresh.ParseValidRasNumbers(R::MakeRecord({"A", "1"}) + "*###*" +
                               CSettings::MakeDigest(R::MakeRecord({"A", "1"})));
    // The hand-built text, records plus separator plus digest, must be accepted first; otherwise
    // the list would be empty and the rejections that follow would have nothing to preserve.
    ASSERT_EQ(fresh.GetValidRasNumbers().size(), 1u);
    fresh.ParseValidRasNumbers(R::MakeRecord({"B", "2"})); // no separator
    fresh.ParseConnectionWatch("2");
    EXPECT_EQ(Names(fresh.GetValidRasNumbers()), (std::vector<std::string>{"A=1"}));
    EXPECT_EQ(fresh.GetConnectionWatch(), 3);
}

// Lists far beyond 64 KiB read back whole, each item in its place.
TEST_F(ProtectedItemsTest, LargeListsReadBackWhole)
{
    constexpr int kCount = 10000;
    std::string numbers, autostart, entries;
    // The running number goes into every name, number and path, so a lost, repeated or shifted
    // record shows at the end of the list. The autostart type cycles through 0 to 7.
    for (int i = 0; i < kCount; ++i)
    {
        const std::string n = std::to_string(i);
        numbers += R::MakeRecord({"Nummer " + n, "0301234" + n});
        entries += R::MakeRecord({"Eintrag " + n, "0401234" + n, "1"});
        autostart += R::MakeRecord({"Programm " + n, "/home/u/.config/autostart/p" + n + ".desktop",
                                    std::to_string(i % 8)});
    }
    // Guards the purpose of the test: if the records ever became shorter, the list could fall
    // below 64 KiB and the checks would pass without proving anything about large items.
    ASSERT_GT(numbers.size(), 65536u);
    m_settings.StoreProtectedItem(CSettings::kValidRasNumbers, numbers);
    m_settings.StoreProtectedItem(CSettings::kValidRasEntries, entries);
    m_settings.StoreProtectedItem(CSettings::kMyAutostart, autostart);
    CSettings fresh;
    ASSERT_TRUE(fresh.LoadProtectedItem(CSettings::kValidRasNumbers));
    ASSERT_TRUE(fresh.LoadProtectedItem(CSettings::kValidRasEntries));
    ASSERT_EQ(fresh.GetValidRasNumbers().size(), size_t(kCount));
    ASSERT_EQ(fresh.GetValidRasEntries().size(), size_t(kCount));
    // The last index is 9999, so the number is "0301234" followed by "9999". Together with the
    // exact count this shows that the tail of the list was not cut.
    EXPECT_EQ(fresh.GetValidRasNumbers().back()->GetNumber(), "03012349999");
    EXPECT_EQ(fresh.GetValidRasEntries().back()->GetName(), "Eintrag 9999");
    std::string text;
    // Starts as true so that the false expected below proves that the call itself set it.
    bool unreadable = true;
    ASSERT_TRUE(fresh.ReadProtectedItem(CSettings::kMyAutostart, fresh.GetProtectionPassphrase(),
                                        text, &unreadable));
    EXPECT_FALSE(unreadable);
    CAutostartList items;
    ASSERT_TRUE(CSettings::ParseMyAutostart(text, items));
    ASSERT_EQ(items.size(), size_t(kCount));
    EXPECT_EQ(items.back()->GetPath(), "/home/u/.config/autostart/p9999.desktop");
    // 9999 % 8 is 7.
    EXPECT_EQ(items.back()->GetType(), 9999 % 8);
}

// A stored item that is there but cannot be read is no missing item, and
// what the settings hold stays.
TEST_F(ProtectedItemsTest, AnItemThatCannotBeReadIsToldFromAMissingOne)
{
    std::string text;
    // Preset to the opposite of what is expected: for a missing item the read returns false and
    // must also clear the flag. The return value alone can't tell a missing item from an
    // unreadable one.
    bool unreadable = true;
    EXPECT_FALSE(m_settings.ReadProtectedItem(
        CSettings::kMyAutostart, m_settings.GetProtectionPassphrase(), text, &unreadable));
    EXPECT_FALSE(unreadable) << "missing";
    m_settings.StoreProtectedItem(CSettings::kValidRasNumbers, R::MakeRecord({"Oma", "030"}));
    const std::string name = m_settings.ProtectedValueName(CSettings::kValidRasNumbers,
                                                           m_settings.GetProtectionPassphrase());
    // larger than any item may be, as no writer of this program leaves one
    ASSERT_EQ(Registry::DeleteValue(RegRoot::CurrentUser, kSubKey, name), RegResult::Success);
    // One byte above the limit is the smallest size that has to be refused.
    ASSERT_EQ(Registry::WriteBinary(RegRoot::CurrentUser, kSubKey, name,
                                    std::string(CSettings::kMaxProtectedBytes + 1, 'x')),
              RegResult::Success);
    std::vector<std::string> log;
    // The sink writes into the local `log` by reference, so the previous sink must be back before
    // the test ends. Only an EXPECT stands between the two calls; an ASSERT there could return
    // early and leave a sink that refers to a dead vector.
    const platform::LogSink previous =
        platform::SetLogSink([&](const std::string& line) { log.push_back(line); });
    EXPECT_FALSE(m_settings.LoadProtectedItem(CSettings::kValidRasNumbers, &unreadable));
    platform::SetLogSink(previous);
    EXPECT_TRUE(unreadable);
    // The entry is still the one kept by StoreProtectedItem above; a failed load must not clear
    // it.
    EXPECT_EQ(Names(m_settings.GetValidRasNumbers()), std::vector<std::string>{"Oma=030"});
    // One failed load writes exactly one line, and that line names the item.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("ValidRasNumbers"), std::string::npos) << log[0];
}

// A list emptied, deleted or cut behind the program's back. Once the setup
// has finished none of these is a first start: the list counts as damaged,
// nothing of it is handed on, and it is noted once for the telling.
TEST_F(ProtectedItemsTest, AListEmptiedDeletedOrCutIsDamagedOnceTheSetupHasFinished)
{
    // Each list gets one valid record in its own layout: two fields for the known entries, a type
    // for the autostart item and a permission flag for the allowed entry.
    const std::map<std::string, std::string> lists = {
        {CSettings::kRasEntries, R::MakeRecord({"Eigen", "0301234"})},
        {CSettings::kMyAutostart, R::MakeRecord({"Notiz", "/home/u/notiz.desktop", "7"})},
        {CSettings::kValidRasEntries, R::MakeRecord({"Eigen", "0301234", "1"})},
    };
    using S = CSettings::StoredList;
    for (const auto& [item, records] : lists)
    {
        SCOPED_TRACE(item);
        const std::string name =
            m_settings.ProtectedValueName(item, m_settings.GetProtectionPassphrase());
        m_settings.StoreProtectedItem(item, records);
        // The raw stored bytes are kept as the pattern from which the cases below are made, so the
        // intact case writes back exactly what the settings had stored.
        std::string whole;
        ASSERT_EQ(Registry::ReadBinary(RegRoot::CurrentUser, kSubKey, name, whole),
                  RegResult::Success);
        struct Case
        {
            std::string what;
            bool remove; // the value deleted, else its data as given
            std::string data;
            S beforeSetup; // what a start finds while the setup has not finished
        };
        // Only a deleted value can pass for a first start. A value that exists but is empty is
        // damaged even before the setup has finished, since a first start finds no value at all.
        std::vector<Case> cases = {{"intact", false, whole, S::Read},
                                   {"deleted", true, "", S::FirstStart},
                                   {"emptied", false, "", S::Damaged}};
        // Tries each shorter length from 1 up to one byte less than the whole. Length 0 is the
        // emptied case and the full length the intact one, so no cut is left out.
        for (size_t length = 1; length < whole.size(); ++length)
            cases.push_back(
                {"cut to " + std::to_string(length), false, whole.substr(0, length), S::Damaged});
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            // Each case replaces the state the previous one left. The intact case runs before the
            // deleted one, so there is a value to delete, and the emptied case then creates it
            // anew.
            const RegResult damaged =
                c.remove ? Registry::DeleteValue(RegRoot::CurrentUser, kSubKey, name)
                         : Registry::WriteBinary(RegRoot::CurrentUser, kSubKey, name, c.data);
            ASSERT_EQ(damaged, RegResult::Success);
            for (bool setupFinished : {false, true})
            {
                // The finished setup changes just one outcome: FirstStart becomes Damaged. Read
                // and Damaged are the same for both values of setupFinished.
                const S expected =
                    setupFinished && c.beforeSetup == S::FirstStart ? S::Damaged : c.beforeSetup;
                // A preset text makes it visible whether a damaged read really clears the output
                // or merely leaves it untouched.
                std::string text = "vorher";
                CSettings& start = m_settings; // a read keeps nothing of its own
                EXPECT_EQ(start.ReadStoredList(item, setupFinished, text), expected)
                    << "setup finished: " << setupFinished;
                if (expected == S::Read)
                {
                    // The text handed on still carries the separator and the digest, so the caller
                    // has to verify or parse it before using the records.
                    EXPECT_EQ(text, records + "*###*" + CSettings::MakeDigest(records));
                }
                else if (expected == S::Damaged)
                {
                    EXPECT_EQ(text, "") << "nothing of it is handed on";
                }
                // Taking the names also empties the note. Each round thus starts with nothing
                // noted, and the second call must give an empty list; otherwise one damaged read
                // would be reported again in the next round.
                EXPECT_EQ(start.TakeDamagedLists(), expected == S::Damaged
                                                        ? std::vector<std::string>{item}
                                                        : std::vector<std::string>{});
                EXPECT_TRUE(start.TakeDamagedLists().empty()) << "taken once";
            }
        }
    }
    // an emptied value is no missing one for any reader
    const std::string name = m_settings.ProtectedValueName(CSettings::kMyAutostart,
                                                           m_settings.GetProtectionPassphrase());
    ASSERT_EQ(Registry::WriteBinary(RegRoot::CurrentUser, kSubKey, name, ""), RegResult::Success);
    // Starts as false this time, as the read has to turn it to true.
    bool unreadable = false;
    std::string text;
    EXPECT_FALSE(m_settings.ReadProtectedItem(
        CSettings::kMyAutostart, m_settings.GetProtectionPassphrase(), text, &unreadable));
    EXPECT_TRUE(unreadable);
}

// The telling names each damaged list in German, once.
TEST_F(ProtectedItemsTest, TheTellingNamesTheDamagedLists)
{
    const std::string text = CSettings::DamagedListsText(
        {CSettings::kRasEntries, CSettings::kMyAutostart, CSettings::kValidRasEntries});
    // A result of 0 from find means that the text begins with this passage, so what follows it is
    // left open. The umlauts are Windows-1252 bytes. The octal \344 is needed before "digt"
    // because a hex escape would take the letter d as a further digit.
    EXPECT_EQ(text.find("Der Dialerschutz hat beim Start festgestellt,\n"
                        "dass diese Listen besch\344digt oder entfernt wurden:\n\n"
                        "- die bekannten DF\xDC-Verbindungen\n"
                        "- die bekannten Autostart-Eintr\xE4ge\n"
                        "- die zugelassenen DF\xDC-Verbindungen\n"),
              0u)
        << text;
    // With one damaged list the text must not mention the other two, both of which contain the
    // word searched for here.
    const std::string one = CSettings::DamagedListsText({CSettings::kMyAutostart});
    EXPECT_EQ(one.find("DF\xDC"), std::string::npos) << one;
    EXPECT_NE(one.find("als neu"), std::string::npos) << one;
    // the box does not wrap: no line of it may run off a screen
    size_t from = 0;
    // Also measures a last line without a line end: `end` is then set to the text size, `from`
    // moves past it, and both halves of the condition fail on the next pass.
    for (size_t end; (end = text.find('\n', from)) != std::string::npos || from < text.size();
         from = end + 1)
    {
        end = end == std::string::npos ? text.size() : end;
        EXPECT_LE(end - from, 80u) << text.substr(from, end - from);
    }
}

TEST_F(ProtectedItemsTest, VerifyAndRecordEdgeCases)
{
    // a text whose digest begins with a zero byte has an empty tail
    std::string zeroText;
    // Searches decimal numbers for one whose MD5 begins with a zero byte. About one in 256 does,
    // so the limit of 100000 is ample and only keeps the loop from running on without end.
    for (int i = 0; i < 100000 && zeroText.empty(); ++i)
        if (platform::Md5Of(std::to_string(i))[0] == 0)
            zeroText = std::to_string(i);
    ASSERT_FALSE(zeroText.empty());
    EXPECT_EQ(CSettings::MakeDigest(zeroText), "");
    // With an empty digest the item ends right after the separator and must still verify.
    // VerifyItem works on its argument: on success the separator and the tail are removed and only
    // the text is left.
    std::string item = zeroText + "*###*";
    EXPECT_TRUE(CSettings::VerifyItem(item));
    EXPECT_EQ(item, zeroText);

    std::string text = "2";
    EXPECT_FALSE(CSettings::VerifyItem(text)) << "valid text without separator";
    EXPECT_EQ(text, "2");
    // The digest is right for the whole of `inner`, yet the item fails: it is cut at the first
    // separator, which leaves "ab" to be compared with the wrong tail. The argument stays cut even
    // though the result is false, so a caller must not use it then.
    const std::string inner = "ab*###*cd";
    text = inner + "*###*" + CSettings::MakeDigest(inner);
    EXPECT_FALSE(CSettings::VerifyItem(text));
    EXPECT_EQ(text, "ab");

    // flag 0, two fields and a record without its line end give no item
    const std::string entries = "A\t\t\t01\t\t\t1\t\t\t\nB\t\t\t02\t\t\t0\t\t\t\nC\t\t\t03\t\t\t\n"
                                "D\t\t\t04\t\t\t7x\t\t\t\nE\t\t\t05\t\t\t1\t\t\t";
    // A has flag 1 and is taken. B has flag 0, C lacks the flag and E lacks the line end, so these
    // give nothing. D is taken because "7x" counts as a flag other than 0.
    m_settings.ParseValidRasEntries(entries + "*###*" + CSettings::MakeDigest(entries));
    EXPECT_EQ(Names(m_settings.GetValidRasEntries()), (std::vector<std::string>{"A=01", "D=04"}));
    // For the plain numbers two fields are enough, and the stray "x" after the second one in A
    // does no harm.
    const std::string numbers = "A\t\t\t01\t\t\tx\nB\t\t\t02\t\t\t\n";
    m_settings.ParseValidRasNumbers(numbers + "*###*" + CSettings::MakeDigest(numbers));
    EXPECT_EQ(Names(m_settings.GetValidRasNumbers()), (std::vector<std::string>{"A=01", "B=02"}));

    // The comparison respects case: "CTFMON.EXE" is ignored, while "ctfmon.exe" is not.
    EXPECT_TRUE(m_settings.IsAutostartIgnored("CTFMON.EXE"));
    EXPECT_TRUE(m_settings.IsAutostartIgnored("Synchronization Manager"));
    EXPECT_FALSE(m_settings.IsAutostartIgnored("ctfmon.exe"));
    EXPECT_FALSE(m_settings.IsAutostartIgnored("Dalvano "));
}

TEST_F(ProtectedItemsTest, OutsideNamesCannotForgeOrBreakRecords)
{
    // an entry name built to look like an allowed record of its own
    const std::string forged = "x\t\t\t0190666\t\t\t1\t\t\t\nEvil";
    const std::string tricky = "a*###*b\x01t\tc\n";
    // The length 9 is given because a plain literal would end at the zero byte after "Null"; four
    // letters, the zero and four more make nine.
    const std::string zero("Null\0Byte", 9);
    m_settings.StoreProtectedItem(CSettings::kValidRasEntries,
                                  R::MakeRecord({forged, "0190666", "0"}) +
                                      R::MakeRecord({tricky, "030*###*", "1"}) +
                                      R::MakeRecord({zero, "040", "1"}));
    CSettings fresh;
    ASSERT_TRUE(fresh.LoadProtectedItem(CSettings::kValidRasEntries));
    EXPECT_EQ(Names(fresh.GetValidRasEntries()),
              (std::vector<std::string>{tricky + "=030*###*", zero + "=040"}));

    // The line break in the prefix and the separator in the description must both come back as
    // data: one line is expected, not two.
    m_settings.StoreProtectedItem(CSettings::kDialerPreselection,
                                  R::MakePreselectionRecord("0190\n0137", "a*###*"));
    ASSERT_TRUE(fresh.LoadProtectedItem(CSettings::kDialerPreselection));
    EXPECT_EQ(fresh.GetDialerPreselection(), (std::vector<std::string>{"0190\n0137,a*###*"}));

    // commas in a description stay in it, whatever else it holds
    const struct
    {
        // In the table below the literal after \x01 is split on purpose, since the c that follows
        // would otherwise be read as part of the hex escape.
        std::string prefix, description;
    } lines[] = {{"0190", "Dialer 0800, alt"},
                 {"01,90", ","},
                 {"0137", "a\x01"
                          "c,\n\t"},
                 {"118", "0900,"}};
    std::string records;
    for (const auto& line : lines)
        records += R::MakePreselectionRecord(line.prefix, line.description);
    m_settings.StoreProtectedItem(CSettings::kDialerPreselection, records);
    ASSERT_TRUE(fresh.LoadProtectedItem(CSettings::kDialerPreselection));
    ASSERT_EQ(fresh.GetDialerPreselection().size(), std::size(lines));
    for (size_t i = 0; i < std::size(lines); ++i)
    {
        std::string prefix, description = "unchanged";
        // This split gives back the description as it was written, while the prefix may hold
        // commas of its own: "01,90" with the description "," must come apart into just these two.
        R::SplitPreselectionLine(fresh.GetDialerPreselection()[i], prefix, description);
        EXPECT_EQ(prefix, lines[i].prefix) << i;
        EXPECT_EQ(description, lines[i].description) << i;
        std::string split, rest;
        // The plain split at the last comma must find the same prefix. That works only if the
        // loaded line holds no bare comma within the description, so `rest` may differ from the
        // original text and is not compared.
        SplitAtLastComma(fresh.GetDialerPreselection()[i], split, rest);
        EXPECT_EQ(split, lines[i].prefix) << "the watch's split, line " << i;
    }

    // Covers the empty field, \x01 alone and before a letter, overlapping separators, the record
    // layout itself and an unfinished separator. Escaping must remove whatever would end a field,
    // a record or an item, and unescaping must restore the exact input.
    for (const std::string field : {"", "plain", "\x01", "\x01x", "*###*###*", "\t\t\t\n", "*###"})
    {
        const std::string escaped = R::EscapeField(field);
        // The explicit length 3 puts the zero byte into the searched set; without it the set would
        // end after the line break.
        EXPECT_EQ(escaped.find_first_of(std::string("\t\n\0", 3)), std::string::npos);
        EXPECT_EQ(escaped.find("*###*"), std::string::npos);
        EXPECT_EQ(R::UnescapeField(escaped), field);
    }
    EXPECT_EQ(R::EscapeField("Oma 030/1234"), "Oma 030/1234") << "ordinary names stay as stored";
}

TEST_F(ProtectedItemsTest, ConfiguredKeyTextReplacesTheBuiltInOne)
{
    m_settings.StoreProtectedItem(CSettings::kConnectionWatch, "1");
    ASSERT_EQ(Registry::WriteText(RegRoot::LocalMachine, CRegistry::kMachineKeyPath,
                                  CRegistry::kProtectionKeyValue, std::string(514, 'a')),
              RegResult::Success);
    // Constructed after the key text was written, so it takes the configured key, whereas
    // m_settings stored its item under the built-in one.
    CSettings configured;
    EXPECT_EQ(configured.GetProtectionPassphrase(), std::string(514, 'a'));
    EXPECT_FALSE(configured.LoadProtectedItem(CSettings::kConnectionWatch))
        << "items of another key are not found";
    configured.StoreProtectedItem(CSettings::kConnectionWatch, "0");
    // The 0 read here is neither the default 3 nor the 1 stored under the built-in key, so it must
    // be the item written under the configured key.
    CSettings again;
    ASSERT_TRUE(again.LoadProtectedItem(CSettings::kConnectionWatch));
    EXPECT_EQ(again.GetConnectionWatch(), 0);
}

TEST_F(ProtectedItemsTest, EveryKeyGivesEveryItemANameOfItsOwn)
{
    // The fixed seed makes the generator yield the same 400 keys on each run, so a failure can be
    // repeated.
    std::mt19937 random(1);
    std::string cutKey;    // a key that cuts an enciphered name to nothing
    std::string sharedKey; // one that makes two cut names the same
    for (int n = 0; n < 400; ++n)
    {
        std::string key;
        for (int i = 0; i < 514; ++i)
            key += "0123456789abcdef"[random() % 16];
        std::set<std::string> names;
        std::set<std::string> cutNames;
        bool cutToNothing = false;
        for (const char* item : kItems)
        {
            const std::string name = m_settings.ProtectedValueName(item, key);
            EXPECT_FALSE(name.empty()) << item << " under " << key;
            names.insert(platform::ToLowerAscii(name)); // the store folds ASCII case
            const std::string enciphered = m_settings.EncipheredName(item, key);
            // Cuts the enciphered name at its first zero byte, or keeps it whole when there is
            // none. This shows what would happen if names were used without the extra care of
            // ProtectedValueName.
            const std::string cut = enciphered.substr(0, enciphered.find('\0'));
            cutToNothing = cutToNothing || cut.empty();
            cutNames.insert(platform::ToLowerAscii(cut));
        }
        EXPECT_EQ(names.size(), std::size(kItems)) << key;
        // The two kinds of key are kept apart: a key counts as shared only if none of its names is
        // cut to nothing, so each of the two difficulties is tried by itself.
        if (cutToNothing && cutKey.empty())
            cutKey = key;
        else if (!cutToNothing && cutNames.size() < std::size(kItems) && sharedKey.empty())
            sharedKey = key;
    }
    // If the sample held no such keys, the loop below would not test the hard cases, so the test
    // stops here.
    ASSERT_FALSE(cutKey.empty());
    ASSERT_FALSE(sharedKey.empty());

    // under such keys every item is stored and reads back as written
    for (const std::string& key : {cutKey, sharedKey})
    {
        // All items are written before the first is read. Were two of them to share a value name,
        // the later write would replace the earlier text and the read would return the wrong
        // number.
        for (size_t i = 0; i < std::size(kItems); ++i)
            m_settings.WriteProtectedItem(kItems[i], key, "Eintrag " + std::to_string(i));
        for (size_t i = 0; i < std::size(kItems); ++i)
        {
            std::string text;
            ASSERT_TRUE(m_settings.ReadProtectedItem(kItems[i], key, text)) << kItems[i];
            EXPECT_EQ(text, "Eintrag " + std::to_string(i)) << kItems[i];
        }
    }
}

TEST_F(ProtectedItemsTest, APrefixLineWithoutADigitIsDropped)
{
    // Only the prefix has to hold a digit: "abc" is dropped although its description is "0900",
    // and so is the empty prefix. "0-900" is kept with its hyphen, as the check does not reduce
    // the prefix to its digits.
    m_settings.StoreProtectedItem(
        CSettings::kDialerPreselection,
        R::MakePreselectionRecord("0190", "alt") + R::MakePreselectionRecord("", "leer") +
            R::MakePreselectionRecord("abc", "0900") + R::MakePreselectionRecord("0-900", ""));
    EXPECT_EQ(m_settings.GetDialerPreselection(), (std::vector<std::string>{"0190,alt", "0-900,"}));
    CSettings fresh;
    ASSERT_TRUE(fresh.LoadProtectedItem(CSettings::kDialerPreselection));
    // The writer's own list and the one loaded from the store must agree, so the lines dropped at
    // once do not come back on the next start.
    EXPECT_EQ(fresh.GetDialerPreselection(), m_settings.GetDialerPreselection());
}
