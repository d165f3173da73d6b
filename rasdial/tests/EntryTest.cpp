/*
 * Checks how CRasEntry creates, edits and reads dial-up entries, their stored logins and the
 * default connection, and how CUT_RAS reads single fields back. The fixture tests act through
 * m_entry or m_ras and then look at the stored entry, the journal or the registry, so a good
 * return code alone does not pass. The system version matters here, because it decides whether an
 * entry names the library for custom dialling. The last test does without the fixture and blocks
 * the registry store to see the failure path.
 */
#include "RavikTestSupport.h"

#include "platform/base/Files.h"
#include "platform/registry/Registry.h"
#include "rasdial/RasEntry.h"
#include "rasdial/UT_RAS.h"

#include <cstring>
#include <string>

using namespace ravik_test;

namespace
{
class EntryTest : public RavikFixture
{
  protected:
    // Copies its arguments because AddEntry wants writable buffers. The folder given here comes
    // back in the entry with "/libRavik.so" added.
    int Add(const char* name, const char* deviceType = "", const char* user = "anna",
            const char* password = "geheim", bool save = true)
    {
        std::string n = name, phone = "0192658", type = deviceType, device = "Standardmodem",
                    folder = "/opt/dalvano", u = user, p = password;
        return m_entry.AddEntry(n.data(), &m_ras, phone.data(), type.data(), device.data(),
                                folder.data(), u.data(), p.data(), save);
    }
    // Number, device, folder and login all differ from those in Add, so a stored value shows which
    // of the two calls wrote it.
    int Edit(const char* name, bool keepDevice, bool noCustomDial, const char* phone = "0191011")
    {
        std::string n = name, ph = phone, type = "isdn", device = "ISDN-Adapter Kanal 1",
                    folder = "/usr/lib/dalvano", u = "bert", p = "neu";
        return m_entry.EditEntry(n.data(), &m_ras, ph.data(), type.data(), device.data(),
                                 folder.data(), u.data(), p.data(), keepDevice, true, noCustomDial);
    }

    CUT_RAS m_ras;
    CRasEntry m_entry;
};

TEST_F(EntryTest, AddEntryNamesTheLibraryAndCustomDialOnlyForTheProductOnVersion5)
{
    struct Case
    {
        const char* name;
        int major;
        bool customDial;
    };
    // The name is compared with its case: "dalvano2000" gets no custom dialling even on version 5.
    // Version 4 or a foreign name rules it out as well.
    const Case cases[] = {
        {"Dalvano2000", 5, true},
        {"dalvano2000", 5, false},
        {"Dalvano2000", 4, false},
        {"Provider", 5, false},
    };
    for (const Case& c : cases)
    {
        SetMajorVersion(c.major);
        ASSERT_EQ(0, Add(c.name)) << c.name;
        const DvRasEntry e = ReadEntry(c.name);
        // The auto-dial library goes into all four entries, Provider included; just the
        // custom-dial field depends on the case.
        EXPECT_STREQ("/opt/dalvano/libRavik.so", e.autoDialDll);
        EXPECT_STREQ("AutoDialFunc", e.autoDialFunction);
        EXPECT_STREQ(c.customDial ? "/opt/dalvano/libRavik.so" : "", e.customDialDll)
            << c.name << " " << c.major;
        EXPECT_STREQ("0192658", e.localNumber);
        // Add passed an empty device type, yet the entry ends up with the modem type.
        EXPECT_STREQ("modem", e.deviceType);
        EXPECT_EQ(0x318u, e.options);
        EXPECT_EQ(49u, e.countryId);
        EXPECT_EQ(4u, e.netProtocols);
        EXPECT_EQ(1u, e.framingProtocol);
        // "Dalvano2000" comes twice in the table, so the entry is removed to let the next case
        // start without one.
        ASSERT_EQ(0, m_ras.DeleteEntry(c.name));
    }
}

TEST_F(EntryTest, UnknownDeviceIsReplacedByTheFirstOne)
{
    std::string n = "Provider", phone = "1", type = "modem", device = "Gibt es nicht",
                folder = "/opt", u = "", p = "";
    // An unknown device name is no error: the call returns 0 and stores another device in its
    // place.
    ASSERT_EQ(0, m_entry.AddEntry(n.data(), &m_ras, phone.data(), type.data(), device.data(),
                                  folder.data(), u.data(), p.data(), false));
    EXPECT_STREQ("Standardmodem", ReadEntry("Provider").deviceName);
}

TEST_F(EntryTest, EditEntryRewritesNumberAndLibraryAndKeepsTheRest)
{
    ASSERT_EQ(0, Add("Dalvano2000"));
    ASSERT_EQ(0, Edit("Dalvano2000", true, false));
    DvRasEntry e = ReadEntry("Dalvano2000");
    EXPECT_STREQ("0191011", e.localNumber);
    EXPECT_STREQ("Standardmodem", e.deviceName); // kept
    EXPECT_STREQ("/usr/lib/dalvano/libRavik.so", e.autoDialDll);
    EXPECT_STREQ("/usr/lib/dalvano/libRavik.so", e.customDialDll);
    EXPECT_EQ(0x318u, e.options);

    SetMajorVersion(5);
    // The last argument wins over name and version: the custom-dial field is emptied even for the
    // product on version 5, while automatic dialling keeps the library.
    ASSERT_EQ(0, Edit("Dalvano2000", false, true));
    e = ReadEntry("Dalvano2000");
    EXPECT_STREQ("", e.customDialDll);
    EXPECT_STREQ("/usr/lib/dalvano/libRavik.so", e.autoDialDll);
    EXPECT_STREQ("AutoDialFunc", e.autoDialFunction);
    EXPECT_STREQ("ISDN-Adapter Kanal 1", e.deviceName);
    EXPECT_STREQ("isdn", e.deviceType);

    // Room for 50 characters and the closing null.
    char user[51] = "", password[51] = "";
    bool saved = false;
    char name[] = "Dalvano2000";
    EXPECT_EQ(0, m_entry.GetSimpleDialEntryProperties(name, &m_ras, user, password, saved));
    EXPECT_STREQ("bert", user);
    EXPECT_STREQ("neu", password);
    EXPECT_TRUE(saved);
}

TEST_F(EntryTest, EditOfAMissingEntryWritesNothing)
{
    EXPECT_EQ(-1, Edit("Missing", false, false));
    // The edit has to fail before its first write, so neither the entry nor its login shows up in
    // the journal.
    EXPECT_TRUE(JournalNumbers("setentry").empty());
    EXPECT_TRUE(JournalNumbers("setdialparams").empty());
    // The two methods answer in opposite senses: CUT_RAS returns 0 for an entry that exists and 1
    // for a missing one, CRasEntry returns a bool.
    EXPECT_EQ(1, m_ras.DoesEntryExist("Missing"));
    EXPECT_FALSE(m_entry.DoesEntryExist(&m_ras, (char*)"Missing"));
}

TEST_F(EntryTest, StoredLoginIsReadWithinTheCallersLength)
{
    const std::string fifty(50, 'a');
    ASSERT_EQ(0, Add("Provider", "", fifty.c_str(), "kennwort", false));
    EXPECT_EQ(0, m_ras.DoesEntryExist("Provider"));
    char out[60];
    // The length counts characters without the closing null: 50 characters pass with a length of
    // 50, so the buffer needs 51 bytes. With the 51 characters stored below, the same call fails.
    EXPECT_EQ(0, m_ras.GetEntryUserName("Provider", out, 50));
    EXPECT_EQ(fifty, out);
    std::string n = "Provider", u = fifty + "b", p = "";
    ASSERT_EQ(0, m_entry.UpdateDialEntryProperties(n.data(), &m_ras, u.data(), p.data(), false));
    EXPECT_EQ(RASR_BUFFER_TOO_SMALL, m_ras.GetEntryUserName("Provider", out, 50));
    EXPECT_EQ(RASR_NULL_ARGUMENT, m_ras.GetEntryUserName("Provider", nullptr, 50));

    // Starts as true, so the false below must come from the call.
    bool saved = true;
    char password[60] = "unverändert";
    EXPECT_EQ(0, m_ras.GetEntryPassword("Provider", password, 50, saved));
    EXPECT_FALSE(saved);
}

TEST_F(EntryTest, PhoneNumberIsCopiedOnlyWhenItFits)
{
    ASSERT_EQ(0u, MakeEntry("Provider", "030", "12345678901"));
    char local[10] = "alt", area[10] = "";
    // Eleven digits do not fit into ten bytes. The call still returns 0, leaves "alt" in place and
    // copies the area code, so the return value does not tell a caller that the number was
    // skipped.
    EXPECT_EQ(0, m_ras.GetEntryPhoneNumber("Provider", local, 10, area, 10));
    EXPECT_STREQ("alt", local);
    EXPECT_STREQ("030", area);
    char wide[20] = "";
    EXPECT_EQ(0, m_ras.GetEntryPhoneNumber("Provider", wide, 20, nullptr, 0));
    EXPECT_STREQ("12345678901", wide);
    EXPECT_EQ(RASR_FAILED, m_ras.GetEntryPhoneNumber("Missing", wide, 20, nullptr, 0));
    // The method itself returns just RASR_FAILED; the system's code for the missing entry is kept
    // for GetLastRASError.
    EXPECT_EQ(623u, m_ras.GetLastRASError());
}

TEST_F(EntryTest, DefaultConnectionRoundTrip)
{
    char out[100] = "alt";
    // With no default stored, the call succeeds and empties the buffer.
    EXPECT_EQ(0, m_entry.GetDefaultConnection(out));
    EXPECT_STREQ("", out);
    EXPECT_EQ(1, m_entry.GetDefaultConnection(nullptr));
    EXPECT_EQ(0, m_entry.SetDefaultConnection((char*)"Dalvano2000"));
    EXPECT_EQ(0, m_entry.GetDefaultConnection(out));
    EXPECT_STREQ("Dalvano2000", out);
    std::string stored;
    ASSERT_EQ(platform::RegResult::Success,
              platform::Registry::ReadBinary(platform::RegRoot::CurrentUser, "RemoteAccess",
                                             "InternetProfile", stored));
    // The value is stored with its closing null: 11 characters and one null make 12 bytes.
    EXPECT_EQ(std::string("Dalvano2000", 12), stored);
}

TEST(DefaultConnectionTest, FailureToWriteIsReported)
{
    platform::test::TempRoot root;
    // A folder where the store's file should be: nothing can be written.
    ASSERT_TRUE(platform::MakeDirectories(platform::Registry::StorePath()));
    CRasEntry entry;
    EXPECT_EQ(1, entry.SetDefaultConnection((char*)"Dalvano2000"));
    char out[100] = "alt";
    // Reading from the blocked store looks the same as having no default, so the failure shows
    // only in the write.
    EXPECT_EQ(0, entry.GetDefaultConnection(out));
    EXPECT_STREQ("", out);
}
} // namespace
