/*
 * Tests the store that ties provider ids to a connection name and a date, both by the exact text
 * it leaves in Pelko.dat and by what the model and its protocol store hold afterwards. The fixture
 * loads a small provider list and connects the store to that model. Most tests put a file in
 * place, call Reload and then change an entry. One test runs a second process against the same
 * file, and the last one checks the log file class on its own.
 */
#include "tariffs/AssignmentStore.h"
#include "TarifTestSupport.h"
#include "platform/base/DateTime.h"
#include "platform/base/FakeClock.h"
#include "platform/testsupport/ForkedChild.h"
#include "tariffs/LogFile.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProtocol.h"
#include "tariffs/TarifProvider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <unistd.h>

namespace
{
class AssignmentTest : public tarif_test::ModelTest
{
  protected:
    AssignmentTest() : ModelTest(platform::MakeDate(2026, 3, 1, 12)) {}
    void SetUp() override
    {
        // The model knows just these two ids; the tests use others as unknown ones.
        LoadModel("<Providerliste><Provider id=\"id-10012\"><name>Eins</name></Provider>"
                  "<Provider id=\"id-7\"><name>Sieben</name></Provider></Providerliste>");
        m_model.ConnectStore(m_store);
    }
    // Reads the bytes on disk, so the written form is checked apart from what the store has in
    // memory.
    std::string File() { return tarif_test::ReadFile(m_folder + "/Pelko.dat"); }

    CAssignmentStore m_store;
};
} // namespace

TEST_F(AssignmentTest, RecordTextAndLookup)
{
    ASSERT_TRUE(
        m_store.Add("id-10012", "Meine Verbindung", platform::MakeDate(2005, 3, 7, 15, 30)));
    // The date is written day first, without leading zeros, and the time of 15:30 is dropped.
    EXPECT_EQ(File(), "id-10012=Meine Verbindung|7/3/2005 0:0:0;");

    // After this the lookup has to come from the file and not from the entry just added.
    m_store.Reload();
    std::string name;
    double date = 1.0;
    ASSERT_TRUE(m_store.Lookup("id-10012", name, date));
    EXPECT_EQ(name, "Meine Verbindung");
    EXPECT_EQ(date, platform::MakeDate(2005, 3, 7));
    EXPECT_TRUE(m_model.FindProvider("id-10012")->IsRegistered());

    // an entry named "null" is an entry, a missing one is not
    ASSERT_TRUE(m_store.Add("id-7", "null", platform::MakeDate(2026, 1, 2)));
    EXPECT_TRUE(m_store.Lookup("id-7", name, date));
    EXPECT_EQ(name, "null");
    // A value no lookup would give here, to show that a failed one leaves the date alone.
    date = 5.0;
    EXPECT_FALSE(m_store.Lookup("id-99", name, date));
    EXPECT_EQ(date, 5.0);

    // These characters separate the fields and records of the file, so a name must not contain
    // them.
    for (const char* bad : {"a;b", "a=b", "a|b"})
        EXPECT_FALSE(m_store.Add("id-7", bad, 46000.0)) << bad;
    // A name may have 114 characters but not 115; a refused name brings up no message.
    EXPECT_FALSE(m_store.Add("id-7", std::string(115, 'x'), 46000.0));
    EXPECT_TRUE(m_store.Add("id-7", std::string(114, 'x'), 46000.0));
    EXPECT_TRUE(m_messages.texts.empty());
}

TEST_F(AssignmentTest, UnknownIdsCutRecordsAndRemove)
{
    // Holds two records for one id, one for an unknown id, one without a date and a last one cut
    // off in its date.
    platform::AtomicReplace(m_folder + "/Pelko.dat",
                            "id-10012=Erste|1/2/2026 0:0:0;id-555=Fremd|3/4/2026 0:0:0;"
                            "id-10012=Zweite|5/6/2026 0:0:0;id-7=Ohne Datum;id-7=Cut|1/1/20");
    m_store.Reload();
    // Both id-10012 records count; the unknown, the undated and the cut one do not.
    ASSERT_EQ(m_store.GetEntries().size(), 2u);
    std::string name;
    double date = 0.0;
    ASSERT_TRUE(m_store.Lookup("id-10012", name, date));
    // Lookup takes the first of two records for an id, while the ranking below ends with the date
    // of the last.
    EXPECT_EQ(name, "Erste");
    EXPECT_FALSE(m_store.Lookup("id-555", name, date));
    EXPECT_FALSE(m_model.FindProvider("id-7")->IsRegistered());

    // the ranking copies the dates into the providers
    int flags = 0;
    m_model.SetAssignmentStore(&m_store);
    m_model.RankProviders(flags, nullptr);
    CTarifProvider* p = m_model.FindProvider("id-10012");
    EXPECT_EQ(p->GetRegistrationDate(), platform::MakeDate(2026, 6, 5)); // the last entry wins
    // Gives the removal counters to delete.
    CTarifProtocol record;
    record.SetCalls(3);
    m_model.GetProtocolStore().Add("id-10012", record);

    ASSERT_TRUE(m_store.Remove("id-10012"));
    // Both records of the id are gone and so is the cut end, but the records that were not loaded
    // as entries stay in the file.
    EXPECT_EQ(File(), "id-555=Fremd|3/4/2026 0:0:0;id-7=Ohne Datum;");
    EXPECT_TRUE(m_store.GetEntries().empty());
    EXPECT_TRUE(p->IsRegistered()); // until the tariff data is read again
    EXPECT_EQ(p->GetRegistrationDate(), 0.0);
    CTarifProtocol* left = nullptr;
    EXPECT_FALSE(m_model.GetProtocolStore().Lookup("id-10012", left));
    // The removal must not leave its copy behind, since a reload would take that for an
    // interrupted removal.
    EXPECT_FALSE(platform::FileExists(m_folder + "/Pelko.sic"));
}

TEST_F(AssignmentTest, NewRegistrationDateInPlaceKeepsTheCounters)
{
    // id-7 comes first, so a record that was removed and appended again would show in the order.
    platform::AtomicReplace(m_folder + "/Pelko.dat", "id-7=Sieben Netz|1/2/2026 0:0:0;"
                                                     "id-10012=Eins Netz|3/2/2026 0:0:0;");
    m_store.Reload();
    CTarifProtocol record;
    record.SetCalls(3);
    record.SetOnlineMinutes(42);
    m_model.GetProtocolStore().Add("id-7", record);

    ASSERT_TRUE(m_store.SetDate("id-7", platform::MakeDate(2026, 1, 15, 10)));
    // The new date is one character longer than the old, so the record behind it has to move on
    // unharmed.
    EXPECT_EQ(File(), "id-7=Sieben Netz|15/1/2026 0:0:0;id-10012=Eins Netz|3/2/2026 0:0:0;");
    std::string name;
    double date = 0.0;
    ASSERT_TRUE(m_store.Lookup("id-7", name, date));
    EXPECT_EQ(name, "Sieben Netz");
    EXPECT_EQ(date, platform::MakeDate(2026, 1, 15));
    CTarifProvider* p = m_model.FindProvider("id-7");
    EXPECT_EQ(p->GetRegistrationDate(), platform::MakeDate(2026, 1, 15));
    // Counters added before the change must still be found: a new date is no removal.
    CTarifProtocol* kept = nullptr;
    ASSERT_TRUE(m_model.GetProtocolStore().Lookup("id-7", kept));
    EXPECT_EQ(kept->GetCalls(), 3);
    EXPECT_EQ(kept->GetOnlineMinutes(), 42);

    // a provider without a record gets none
    EXPECT_FALSE(m_store.SetDate("id-99", 46000.0));
    EXPECT_EQ(m_store.GetEntries().size(), 2u);

    // an assignment undone at once keeps the counters too
    ASSERT_TRUE(m_store.Remove("id-7", false));
    EXPECT_FALSE(m_store.Lookup("id-7", name, date));
    EXPECT_TRUE(m_model.GetProtocolStore().Lookup("id-7", kept));
    EXPECT_TRUE(m_messages.texts.empty());
}

TEST_F(AssignmentTest, FileThatCannotBeWrittenIsReported)
{
    // A folder under the file's name makes writing fail whatever rights the test runs with.
    ASSERT_TRUE(platform::MakeDirectories(m_folder + "/Pelko.dat"));
    EXPECT_FALSE(m_store.Add("id-7", "Meine Verbindung", 46000.0));
    ASSERT_EQ(m_messages.texts.size(), 1u);
    // The literal is split after each hex escape, because the letters that follow, b and f, are
    // hex digits and would be read as part of it.
    EXPECT_EQ(m_messages.texts[0],
              "Dalvano 3.0: Das Rechnungsprotokoll kann nicht geschrieben werden.\xDC"
              "berpr\xFC"
              "fen\r\nSie Bitte Ihre Nutzerrechte auf das Dalvano Programmverzeichnis.");
    // the entry stays in memory until the next reload
    std::string name;
    double date = 0.0;
    EXPECT_TRUE(m_store.Lookup("id-7", name, date));
}

TEST_F(AssignmentTest, FileThatCannotBeReadIsReportedAndKept)
{
    const std::string path = m_folder + "/Pelko.dat";
    const std::string record = "id-10012=Eins|1/2/2026 0:0:0;";
    // Starts with a valid record, so a store that read only the first part would still find an
    // entry and the failure would not show.
    const std::string oversized = record + std::string((4u << 20) + 1, ' ');
    const char* const kFault = "Dalvano 3.0: Die Zuordnungsdatei Pelko.dat konnte nicht gelesen "
                               "oder geschrieben werden.";
    // Two ways to be unreadable: a folder in the file's place, then a file that is too large.
    for (const bool folder : {true, false})
    {
        // The first round leaves a folder at the path; it has to go before the second can write a
        // file there.
        platform::RemoveFile(path);
        ::rmdir(path.c_str());
        ASSERT_TRUE(platform::AtomicReplace(path, record));
        ASSERT_TRUE(m_store.Reload());
        ASSERT_EQ(m_store.GetEntries().size(), 1u);
        // Each round starts with one entry and its counters loaded, so that there is something to
        // lose.
        m_model.GetProtocolStore().Add("id-10012", CTarifProtocol());
        platform::RemoveFile(path);
        if (folder)
            ASSERT_TRUE(platform::MakeDirectories(path));
        else
            ASSERT_TRUE(platform::AtomicReplace(path, oversized));
        // Only the messages of the two failing calls below are to be counted.
        m_messages.texts.clear();

        EXPECT_FALSE(m_store.Reload()) << folder;
        EXPECT_FALSE(m_store.Remove("id-10012")) << folder;
        // reported twice, and every assignment and counter is where it was
        ASSERT_EQ(m_messages.texts.size(), 2u) << folder;
        // Compares just the start of the message; more text may follow.
        EXPECT_EQ(m_messages.texts[0].rfind(kFault, 0), 0u) << m_messages.texts[0];
        std::string name;
        double date = 0.0;
        EXPECT_TRUE(m_store.Lookup("id-10012", name, date)) << folder;
        CTarifProtocol* counters = nullptr;
        EXPECT_TRUE(m_model.GetProtocolStore().Lookup("id-10012", counters)) << folder;
        // The failed removal must not have replaced what lies at the path, be it the folder or the
        // large file.
        EXPECT_EQ(folder ? platform::IsDirectory(path) : File() == oversized, true) << folder;
    }
    ::rmdir(path.c_str());
    platform::RemoveFile(path);
}

TEST_F(AssignmentTest, RemovalLosesNoRecordAnotherProcessAppends)
{
    constexpr int kRecords = 60;
    ASSERT_TRUE(m_store.Add("id-7", "Sieben", platform::MakeDate(2026, 1, 2)));
    const std::string done = m_folder + "/child.done";
    // The child works on its own copy of the store, so the two processes meet only in the files.
    platform::test::ForkedChild child(
        [this, &done](int commands, int report)
        {
            // Waits for the parent's byte, so that the appends run while the parent is removing.
            char go = 0;
            if (::read(commands, &go, 1) != 1)
                return;
            for (int i = 0; i < kRecords; ++i)
                m_store.AppendRecord("id-c" + std::to_string(i), "Kind|1/1/2026 0:0:0");
            // Written after the last append. The parent can look for this file between removals,
            // where waiting for the report would block it.
            platform::AtomicReplace(done, "");
            (void)!::write(report, "d", 1);
        });
    ASSERT_TRUE(child.Send('g'));
    // Ends the loop even if the child never gets to write its file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Removes over and over to meet the appends at many moments; a removal has to succeed even
    // when id-7 is already gone.
    while (!platform::FileExists(done) && std::chrono::steady_clock::now() < deadline)
        ASSERT_TRUE(m_store.Remove("id-7"));
    ASSERT_EQ(child.Receive(), 'd');
    child.Reap();
    const std::string text = File();
    // The "=" in the search keeps id-c1 from being found in id-c10.
    int found = 0;
    for (int i = 0; i < kRecords; ++i)
        found += text.find("id-c" + std::to_string(i) + "=") != std::string::npos;
    EXPECT_EQ(found, kRecords);
    EXPECT_EQ(text.find("id-7="), std::string::npos);
}

TEST_F(AssignmentTest, LeftOverCopyOfAnInterruptedRemovalIsRestored)
{
    // Only the copy exists, as after a removal that stopped halfway; the reload has to bring it
    // back as Pelko.dat.
    platform::AtomicReplace(m_folder + "/Pelko.sic", "id-7=Alt|1/2/2026 0:0:0;");
    m_store.Reload();
    EXPECT_EQ(m_store.GetEntries().size(), 1u);
    EXPECT_EQ(File(), "id-7=Alt|1/2/2026 0:0:0;");
}

TEST(LogFile, AppendNeedsAnExistingFile)
{
    tarif_test::MessageRecorder messages;
    CLogFile log;
    const std::string path = platform::RootDir() + "/log.txt";
    log.SetPath(path);
    // Appending must fail with a message and must not create the file.
    EXPECT_FALSE(log.AppendText("x"));
    ASSERT_EQ(messages.texts.size(), 1u);
    // Compares only the 13 characters in front of the message proper.
    EXPECT_EQ(messages.texts[0].substr(0, 13), "Dalvano 3.0: ");
    EXPECT_FALSE(platform::FileExists(path));

    ASSERT_TRUE(log.CreateIfMissing());
    EXPECT_TRUE(log.AppendText("ab"));
    EXPECT_TRUE(log.AppendText("c"));
    // On an existing file this must succeed and keep the text, whereas Create further down empties
    // it.
    ASSERT_TRUE(log.CreateIfMissing());
    EXPECT_EQ(tarif_test::ReadFile(path), "abc");
    char first = 0;
    EXPECT_TRUE(log.ReadByte(first));
    EXPECT_EQ(first, 'a');
    ASSERT_TRUE(log.Create());
    EXPECT_EQ(tarif_test::ReadFile(path), "");
}
