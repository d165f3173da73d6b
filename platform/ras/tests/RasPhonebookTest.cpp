/*
 * Calls the phonebook functions of the service directly and checks the error codes, sizes and
 * stored values they give back. The codes that recur are 603 for a buffer too small, 632 for a
 * wrong structure size, 623 for an unknown entry, 123 for a bad name and 183 for a name already
 * taken. Structures go in with their size field set, and byte counts go in as the room there is
 * and come back as the room needed. Later tests look at the files under "ras" for modes and
 * passwords, and at who is asked to edit an entry: the registered editor or the entry's custom
 * dialer.
 */
#include "RasTestSupport.h"

#include "platform/base/Files.h"
#include "platform/base/WindowsVersion.h"

#include <cstring>
#include <sys/stat.h>

using namespace rastest;

namespace
{
class RasPhonebookTest : public RasFixture
{
};

// Gives the permission bits alone, without the file type. A path that cannot be examined gives 0,
// which matches none of the modes expected here, so a missing file fails the check.
unsigned ModeOf(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

TEST_F(RasPhonebookTest, SizeQueriesAndWrongSizesGetTheirCodes)
{
    ASSERT_EQ(0u, MakeEntry("Erster", "0191111"));
    ASSERT_EQ(0u, MakeEntry("Zweiter", "0192222"));

    uint32_t bytes = 0;
    // Without a buffer the call only reports the room it needs, here 2088 bytes for one entry.
    EXPECT_EQ(603u, dvras_GetEntryProperties("Erster", nullptr, &bytes));
    EXPECT_EQ(2088u, bytes);
    DvRasEntry e{};
    bytes = sizeof e;
    // The buffer is large enough, but e.size is still 0. The next call shows the order of the
    // checks: with the same bad size an unknown name gives 623, so the name is looked up first.
    EXPECT_EQ(632u, dvras_GetEntryProperties("Erster", &e, &bytes));
    EXPECT_EQ(623u, dvras_GetEntryProperties("Fehlt", &e, &bytes));
    e.size = DVRAS_SIZE_ENTRY;
    // One byte less than the 2088 of the structure is already refused.
    EXPECT_EQ(632u, dvras_SetEntryProperties("Erster", &e, 2087));

    DvRasEntryName one[1] = {};
    one[0].size = DVRAS_SIZE_ENTRY_NAME;
    uint32_t count = 0;
    bytes = sizeof one;
    // There is room for one name and two exist, so the call gives the full need: 2 * 532 = 1064
    // bytes and a count of 2.
    EXPECT_EQ(603u, dvras_EnumEntries(one, &bytes, &count));
    EXPECT_EQ(2u * 532u, bytes);
    EXPECT_EQ(2u, count);
    DvRasEntryName two[2] = {};
    bytes = sizeof two;
    // Now the room is enough, but the first element has no size yet.
    EXPECT_EQ(632u, dvras_EnumEntries(two, &bytes, &count));
    two[0].size = DVRAS_SIZE_ENTRY_NAME;
    ASSERT_EQ(0u, dvras_EnumEntries(two, &bytes, &count));
    EXPECT_STREQ("Erster", two[0].name);
    EXPECT_STREQ("Zweiter", two[1].name);

    // No connection: an empty list is no error, also without a buffer.
    bytes = 0;
    EXPECT_EQ(0u, dvras_EnumConnections(nullptr, &bytes, &count));
    EXPECT_EQ(0u, count);

    DvRasDialParams p = DialParams("Erster");
    // Any size but the one DialParams fills in is refused by reading, saving and dialling alike.
    p.size = 1059;
    EXPECT_EQ(632u, dvras_GetEntryDialParams(&p, nullptr));
    EXPECT_EQ(632u, dvras_SetEntryDialParams(&p, 0));
    DvRasConn conn = 0;
    EXPECT_EQ(632u, dvras_Dial(&p, nullptr, nullptr, &conn));
    p = DialParams("Fehlt");
    EXPECT_EQ(623u, dvras_GetEntryDialParams(&p, nullptr));
    EXPECT_EQ(623u, dvras_Dial(&p, nullptr, nullptr, &conn));
    DvRasConnStatus st{};
    // There is no connection 1, yet the answer is 632: the structure's size is checked before the
    // handle. With the size set, the bad handle gives 6.
    EXPECT_EQ(632u, dvras_GetConnectStatus(1, &st));
    st.size = DVRAS_SIZE_CONN_STATUS;
    EXPECT_EQ(6u, dvras_GetConnectStatus(0, &st));
    EXPECT_EQ(6u, dvras_HangUp(12345));
}

TEST_F(RasPhonebookTest, EntriesKeepTheirPropertiesAndNeedAKnownDevice)
{
    DvRasDevice devices[2] = {};
    devices[0].size = DVRAS_SIZE_DEVICE;
    uint32_t bytes = sizeof devices, count = 0;
    ASSERT_EQ(0u, dvras_EnumDevices(devices, &bytes, &count));
    ASSERT_EQ(2u, count);
    EXPECT_STREQ("modem", devices[0].deviceType);
    EXPECT_STREQ("isdn", devices[1].deviceType);

    DvRasEntry e{};
    e.size = DVRAS_SIZE_ENTRY;
    e.options = 0x318;
    e.countryId = 49;
    std::strcpy(e.areaCode, "030");
    std::strcpy(e.localNumber, "1234567");
    // The path keeps its backslashes: the service stores it as it is given, and it is compared
    // unchanged below.
    std::strcpy(e.autoDialDll, "C:\\Programme\\Dalvano\\ravik.dll");
    std::strcpy(e.autoDialFunction, "AutoDialFunc");
    std::strcpy(e.customDialDll, "/opt/dalvano/libRavik.so");
    std::strcpy(e.deviceName, "Unbekanntes Modem");
    EXPECT_EQ(87u, dvras_SetEntryProperties("Dalvano2000", &e, sizeof e));
    // The name now belongs to the second device, which is of type isdn, so the type "modem"
    // contradicts it and gives 87 again. Name and type must fit the same device.
    std::strcpy(e.deviceName, devices[1].deviceName);
    std::strcpy(e.deviceType, "modem");
    EXPECT_EQ(87u, dvras_SetEntryProperties("Dalvano2000", &e, sizeof e));
    // The case of the type does not matter for the match with "isdn", and the entry keeps the
    // spelling it was given.
    std::strcpy(e.deviceType, "ISDN");
    ASSERT_EQ(0u, dvras_SetEntryProperties("Dalvano2000", &e, sizeof e));

    DvRasEntry back{};
    back.size = DVRAS_SIZE_ENTRY;
    bytes = sizeof back;
    ASSERT_EQ(0u, dvras_GetEntryProperties("Dalvano2000", &back, &bytes));
    EXPECT_EQ(0x318u, back.options);
    EXPECT_EQ(49u, back.countryId);
    EXPECT_STREQ("030", back.areaCode);
    EXPECT_STREQ("1234567", back.localNumber);
    EXPECT_STREQ(e.autoDialDll, back.autoDialDll);
    EXPECT_STREQ("AutoDialFunc", back.autoDialFunction);
    EXPECT_STREQ(e.customDialDll, back.customDialDll);
    EXPECT_STREQ("ISDN", back.deviceType);
    EXPECT_STREQ(devices[1].deviceName, back.deviceName);
    EXPECT_EQ(0u, MakeEntry("dalvano2000", "1")); // names are exact: another entry
    EXPECT_EQ(0u, dvras_GetEntryProperties("Dalvano2000", &back, &bytes));
    EXPECT_STREQ("1234567", back.localNumber);
}

TEST_F(RasPhonebookTest, NamesAreCheckedForNewEntriesRenamesAndValidation)
{
    ASSERT_EQ(0u, MakeEntry("Dalvano2000", "0192658"));
    // The length limit is tested from both sides: 256 characters pass and 257 do not. "M\xfcnchen"
    // holds a single Windows-1252 byte above 127, which is allowed, while the control characters,
    // 0x7f among them, are not.
    const std::vector<std::pair<std::string, uint32_t>> cases = {
        {"", 123},
        {"   ", 123},
        {".versteckt", 123},
        {"a/b", 123},
        {"../x", 123},
        {"a..b", 123},
        {"a\tb", 123},
        {"a\nb", 123},
        {"a\x7f", 123},
        {std::string(257, 'x'), 123},
        {"Dalvano2000", 183},
        {"Neu (1)", 0},
        {"M\xfcnchen", 0},
        {std::string(256, 'x'), 0},
    };
    for (const auto& [name, expected] : cases)
    {
        EXPECT_EQ(expected, dvras_ValidateEntryName(name.c_str())) << name;
        // Only the bad names are also tried as new entries. Making the good ones would add entries
        // to the phonebook that the renames below work on.
        if (expected == 123)
        {
            EXPECT_EQ(123u, MakeEntry(name, "1")) << name;
        }
    }
    EXPECT_EQ(123u, dvras_ValidateEntryName(nullptr));

    ASSERT_EQ(0u, SaveDialParams("Dalvano2000", "anna", "geheim"));
    ASSERT_EQ(0u, MakeEntry("Andere", "0193333"));
    EXPECT_EQ(623u, dvras_RenameEntry("Fehlt", "Neu"));
    EXPECT_EQ(123u, dvras_RenameEntry("Dalvano2000", "a/b"));
    EXPECT_EQ(183u, dvras_RenameEntry("Dalvano2000", "Andere"));
    ASSERT_EQ(0u, dvras_RenameEntry("Dalvano2000", "Umbenannt"));
    // After the rename the old name is free again, so it gives 0 where it gave 183 in the loop.
    EXPECT_EQ(0u, dvras_ValidateEntryName("Dalvano2000"));
    DvRasDialParams p = DialParams("Umbenannt");
    int saved = 0;
    // User name and password have moved along to the new name.
    ASSERT_EQ(0u, dvras_GetEntryDialParams(&p, &saved));
    EXPECT_STREQ("anna", p.userName);
    EXPECT_STREQ("geheim", p.password);
    EXPECT_EQ(1, saved);

    EXPECT_EQ(623u, dvras_DeleteEntry("Fehlt"));
    ASSERT_EQ(0u, dvras_DeleteEntry("Umbenannt"));
    EXPECT_EQ(623u, dvras_GetEntryDialParams(&p, &saved));
    // An entry made under a deleted name must start without the password of its predecessor.
    ASSERT_EQ(0u, MakeEntry("Umbenannt", "1"));
    p = DialParams("Umbenannt");
    ASSERT_EQ(0u, dvras_GetEntryDialParams(&p, &saved));
    EXPECT_EQ(0, saved);
    EXPECT_STREQ("", p.password);
}

TEST_F(RasPhonebookTest, ThePasswordIsKeptApartAndOnlyForTheUser)
{
    ASSERT_EQ(0u, MakeEntry("Anbieter", "0192658"));
    ASSERT_EQ(0u, SaveDialParams("Anbieter", "anna", "Sehr-Geheim-42"));
    DvRasDialParams p = DialParams("Anbieter");
    int saved = 0;
    ASSERT_EQ(0u, dvras_GetEntryDialParams(&p, &saved));
    EXPECT_EQ(1, saved);
    EXPECT_STREQ("anna", p.userName);
    EXPECT_STREQ("Sehr-Geheim-42", p.password);
    DvRasConn conn = 0;
    // Dialling takes the password through the service and hanging up ends the connection again, so
    // that the checks below also cover what a call writes to the connections and the journal.
    ASSERT_EQ(0u, dvras_Dial(&p, nullptr, nullptr, &conn));
    ASSERT_EQ(0u, dvras_HangUp(conn));

    const std::string folder = m_root.File("ras");
    EXPECT_EQ(0700u, ModeOf(folder));
    for (const char* name : {"phonebook", "passwords", "connections", "journal"})
        EXPECT_EQ(0600u, ModeOf(folder + "/" + name)) << name;
    // The list leaves out "passwords", the one place where the text may stand.
    for (const char* name : {"phonebook", "connections", "journal", "settings"})
    {
        std::string text;
        ASSERT_TRUE(platform::ReadWholeFile(folder + "/" + name, text)) << name;
        EXPECT_EQ(std::string::npos, text.find("Sehr-Geheim-42")) << name;
    }

    p = DialParams("Anbieter", "anna", "ignoriert");
    // The 1 asks for the saved password to be removed. The one passed in p is not stored, while
    // the user name stays.
    ASSERT_EQ(0u, dvras_SetEntryDialParams(&p, 1));
    p = DialParams("Anbieter");
    ASSERT_EQ(0u, dvras_GetEntryDialParams(&p, &saved));
    EXPECT_EQ(0, saved);
    EXPECT_STREQ("anna", p.userName);
    EXPECT_STREQ("", p.password);
    std::string passwords;
    platform::ReadWholeFile(folder + "/passwords", passwords);
    EXPECT_EQ(std::string::npos, passwords.find("Sehr-Geheim-42"));
}

TEST_F(RasPhonebookTest, CountryInfoWalksTheList)
{
    uint32_t bytes = 0;
    EXPECT_EQ(603u, dvras_GetCountryInfo(nullptr, &bytes));
    EXPECT_EQ(80u, bytes);
    DvRasCountry c{};
    c.size = DVRAS_SIZE_COUNTRY;
    c.countryId = 49;
    ASSERT_EQ(0u, dvras_GetCountryInfo(&c, &bytes));
    EXPECT_EQ(49u, c.countryCode);
    EXPECT_STREQ("Deutschland", c.name);
    std::vector<uint32_t> ids{49};
    // A next id of 0 ends the list. The bound of 10 stops the loop if the list should ever run in
    // a circle. From 49 the walk adds 43 and then 41.
    while (c.nextCountryId != 0 && ids.size() < 10)
    {
        c.countryId = c.nextCountryId;
        ASSERT_EQ(0u, dvras_GetCountryInfo(&c, &bytes));
        ids.push_back(c.countryCode);
    }
    EXPECT_EQ((std::vector<uint32_t>{49, 43, 41}), ids);
    c.countryId = 999;
    EXPECT_EQ(87u, dvras_GetCountryInfo(&c, &bytes));
}

// What the editor below was asked to edit, in order, and the answer it is to give: 1 for accepted,
// 0 for cancelled.
struct EditorCalls
{
    std::vector<std::string> entries;
    int answer = 1;
};

// Stands in for the user's dialog. The context is the EditorCalls given at registration, which
// must outlive it, and a null entry name means that a new entry is to be made.
int Editor(void* context, const char* entry, void*)
{
    auto* calls = static_cast<EditorCalls*>(context);
    calls->entries.push_back(entry ? entry : "(neu)");
    return calls->answer;
}

TEST_F(RasPhonebookTest, TheEntryDialogShowsTheEditorOrHandsOverToTheCustomDialer)
{
    ASSERT_EQ(0u, MakeEntry("Anbieter", "0192658"));
    ASSERT_EQ(
        0u, MakeEntry("Dalvano2000", "0192658", "Standardmodem", DALVANO_CUSTOMDIAL_TEST_LIBRARY));
    DvRasEntryDlgInfo info{};
    info.size = DVRAS_SIZE_ENTRY_DLG;
    EXPECT_EQ(0, dvras_EntryDlg("Anbieter", &info, nullptr)); // no editor: cancelled
    EXPECT_EQ(0u, info.error);

    EditorCalls calls;
    dvras_SetEntryEditor(Editor, &calls);
    EXPECT_EQ(1, dvras_EntryDlg("Anbieter", &info, nullptr));
    EXPECT_STREQ("Anbieter", info.entryName);
    calls.answer = 0;
    EXPECT_EQ(0, dvras_EntryDlg("Anbieter", &info, nullptr));
    // An unknown entry is refused before the editor is asked, so "Fehlt" does not appear in
    // calls.entries.
    EXPECT_EQ(0, dvras_EntryDlg("Fehlt", &info, nullptr));
    EXPECT_EQ(623u, info.error);
    // The editor still answers 0 here: for this function a cancelled dialog is no error.
    EXPECT_EQ(0u, dvras_EditPhonebookEntry(nullptr, "Anbieter"));
    EXPECT_EQ(623u, dvras_EditPhonebookEntry(nullptr, "Fehlt"));
    EXPECT_EQ(0u, dvras_CreatePhonebookEntry(nullptr));
    info.size = 291;
    EXPECT_EQ(0, dvras_EntryDlg("Anbieter", &info, nullptr));
    EXPECT_EQ(632u, info.error);

    info.size = DVRAS_SIZE_ENTRY_DLG;
    // The result is 1 although the editor would answer 0, so it comes from the custom dialer's
    // library.
    EXPECT_EQ(1, dvras_EntryDlg("Dalvano2000", &info, nullptr));
    // The registration holds a pointer to the local calls and has to go before the test ends.
    dvras_SetEntryEditor(nullptr, nullptr);
    // Two dialogs and one edit reached the editor for "Anbieter", and the creation came as
    // "(neu)". The wrong size and the custom dialer's entry did not reach it.
    EXPECT_EQ((std::vector<std::string>{"Anbieter", "Anbieter", "Anbieter", "(neu)"}),
              calls.entries);
    std::string log;
    ASSERT_TRUE(platform::ReadWholeFile(m_root.File("customdial.log"), log));
    EXPECT_EQ("RasCustomEntryDlg\tDalvano2000\t\n", log);
}

TEST_F(RasPhonebookTest, BeforeVersion5TheEditorEditsAnEntryWithACustomDialer)
{
    ASSERT_EQ(
        0u, MakeEntry("Dalvano2000", "0192658", "Standardmodem", DALVANO_CUSTOMDIAL_TEST_LIBRARY));
    // With version 4.10 set, the same kind of entry that went to its library in the test above
    // goes to the editor.
    platform::WindowsVersion v;
    v.major = 4;
    v.minor = 10;
    v.platformId = platform::WindowsVersion::kPlatformWindows;
    platform::SetWindowsVersion(&v);
    EditorCalls calls;
    dvras_SetEntryEditor(Editor, &calls);
    DvRasEntryDlgInfo info{};
    info.size = DVRAS_SIZE_ENTRY_DLG;
    EXPECT_EQ(1, dvras_EntryDlg("Dalvano2000", &info, nullptr));
    // Editor and version apply to the whole process, so both are put back for the tests that
    // follow.
    dvras_SetEntryEditor(nullptr, nullptr);
    platform::SetWindowsVersion(nullptr);
    EXPECT_EQ((std::vector<std::string>{"Dalvano2000"}), calls.entries);
    EXPECT_FALSE(platform::FileExists(m_root.File("customdial.log")));
}
} // namespace
