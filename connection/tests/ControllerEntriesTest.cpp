/*
 * Checks how the controller starts up and how it creates, guards, dials, resets and deletes
 * phone-book entries. State is spread over three stores that have to agree: the phone book, the
 * assignment store that links a provider id to an entry name, and the protected lists in the
 * registry that say which entries and numbers may be dialled. A test prepares these stores, runs
 * one controller call and reads them back together with the boxes, dialog calls and window
 * messages. Passing false to Start leaves Initialize to the test, so that a test can damage or
 * fill the stores before the start-up logic looks at them.
 */
#include "connection/tests/ControllerTestSupport.h"

#include "platform/base/Log.h"
#include "platform/base/StringTable.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/ras/RasControl.h"
#include "platform/registry/Registry.h"
#include "settings/ProtectedRecords.h"
#include "tariffs/TarifProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace connection_test;
using platform::PromptAnswer;

namespace
{
class ControllerEntriesTest : public ControllerTest
{
  protected:
    // Gives "null" for an id without an assignment, so that a test can check presence and name in
    // one comparison.
    std::string Assigned(const std::string& id)
    {
        std::string entry;
        double date = 0.0;
        return m_controller->GetAssignmentStore().Lookup(id, entry, date) ? entry : "null";
    }
    bool EntryExists(const std::string& name)
    {
        // The session answers 0 when the entry exists, so the result is turned round here.
        return m_controller->GetSession().DoesEntryExist(name.c_str()) == 0;
    }
    std::string StoredUser(const std::string& entry)
    {
        // Starts as an empty string, so a call that writes nothing yields an empty name.
        char user[100] = "";
        m_controller->GetSession().GetEntryUserName(entry.c_str(), user, 50);
        return user;
    }
};

struct ScopedEnv
{
    ScopedEnv(const char* name, const char* value) : m_name(name) { ::setenv(name, value, 1); }
    ~ScopedEnv() { ::unsetenv(m_name); }
    const char* m_name;
};
} // namespace

// The first start: the wizard runs, and the entries of the assignments become allowed.
TEST_F(ControllerEntriesTest, StartUpCreatesTheOwnEntryAndAllowsTheAssignedEntries)
{
    // The device name "DEFAULT" is what makes Initialize run the setup wizard here.
    WriteUserValue("DefaultDFUDeviceName", "DEFAULT");
    Start(DefaultProviders(), false);
    MakeEntry("Eigen", "0301234", "anna", "geheim");
    // a name that holds the stored item's separator stays one record
    const std::string odd = "Zweit *###* Netz";
    MakeEntry(odd, "0401234", "anna", "geheim");
    // The assignments have to be stored before Initialize, since it builds the allowed list from
    // them.
    ASSERT_TRUE(m_controller->GetAssignmentStore().Add("id-4", "Eigen", 46000.0));
    ASSERT_TRUE(m_controller->GetAssignmentStore().Add("id-5", odd, 46000.0));
    ASSERT_TRUE(m_controller->Initialize()) << BoxTexts();
    EXPECT_EQ(m_dialogs.calls, std::vector<std::string>{"SetupWizard"});
    EXPECT_TRUE(Boxes().empty());
    // A list missing on a first start is normal and must not be noted as damaged.
    EXPECT_TRUE(m_settings.TakeDamagedLists().empty());
    // Number and user name are those a fresh own entry gets; ResetOwnEntry brings back the same
    // pair.
    EXPECT_EQ(std::string(ReadEntry(kProductEntryName).localNumber), "01925555");
    EXPECT_EQ(StoredUser(kProductEntryName), "mov");
    EXPECT_EQ(m_tasks.calls, std::vector<std::string>{"ServerInfo local"});
    // The order is that in which the assignments were added, and each number comes from the
    // phone-book entry, since an assignment holds only name and date.
    const auto& allowed = m_settings.GetValidRasEntries();
    ASSERT_EQ(allowed.size(), 2u);
    EXPECT_EQ(allowed[0]->GetName(), "Eigen");
    EXPECT_EQ(allowed[0]->GetNumber(), "0301234");
    EXPECT_EQ(allowed[1]->GetName(), odd);
    // stored, so a new settings object reads the same list
    CSettings other;
    // `other` has nothing in memory, so what it loads was really written to the store.
    ASSERT_TRUE(other.LoadProtectedItem(CSettings::kValidRasEntries));
    EXPECT_EQ(other.GetValidRasEntries().size(), 2u);
}

// Only a list that is not there at all before the setup has finished is a
// first start: one that is there but cannot be read, is empty, cut or fails
// its check, or is gone once the setup has finished, stays as it is stored,
// the entries of the assignments do not become allowed by it, and the start
// notes it for the telling.
TEST_F(ControllerEntriesTest, AStoredListThatCannotBeReadIsNoFirstStart)
{
    const std::string subKey =
        std::string(CRegistry::kUserKeyPath) + "\\" + CRegistry::kProtectedSubKey;
    // The registry value's name depends on the passphrase, so it is asked for instead of being
    // spelled out. The damage below goes straight to this value, past the settings object.
    const std::string name = m_settings.ProtectedValueName(CSettings::kValidRasEntries,
                                                           m_settings.GetProtectionPassphrase());
    struct Case
    {
        const char* what;
        std::function<void()> damage;
        const char* why; // in the log line about the item
    };
    // Each case damages the stored value and names the words expected in the log. The order
    // matters: "emptied" leaves a value of length 0, which "deleted" needs, because its
    // DeleteValue has to succeed.
    const Case cases[] = {
        {"over the bound",
         [&]
         {
             ASSERT_EQ(platform::Registry::WriteBinary(
                           platform::RegRoot::CurrentUser, subKey, name,
                           std::string(CSettings::kMaxProtectedBytes + (1u << 20), 'x')),
                       platform::RegResult::Success);
         },
         "larger than"},
        {"a changed byte",
         [&]
         {
             // Stores an intact list first, because the case before left an oversized value
             // behind.
             m_settings.StoreProtectedItem(CSettings::kValidRasEntries,
                                           CProtectedRecords::MakeRecord({"Alt", "0301111", "1"}));
             std::string data;
             ASSERT_EQ(
                 platform::Registry::ReadBinary(platform::RegRoot::CurrentUser, subKey, name, data),
                 platform::RegResult::Success);
             // Flips one bit and keeps the length, so only the check over the content can notice
             // it.
             data[1] ^= 0x20;
             ASSERT_EQ(platform::Registry::WriteBinary(platform::RegRoot::CurrentUser, subKey, name,
                                                       data),
                       platform::RegResult::Success);
         },
         "fails its check"},
        {"emptied",
         [&]
         {
             ASSERT_EQ(
                 platform::Registry::WriteBinary(platform::RegRoot::CurrentUser, subKey, name, ""),
                 platform::RegResult::Success);
         },
         "is empty"},
        {"deleted",
         [&]
         {
             ASSERT_EQ(
                 platform::Registry::DeleteValue(platform::RegRoot::CurrentUser, subKey, name),
                 platform::RegResult::Success);
         },
         "is gone"},
    };
    // cut to every shorter length
    const std::string records = CProtectedRecords::MakeRecord({"Alt", "0301111", "1"});
    // Stored only to get at the protected bytes of a valid list, which the cut cases below
    // shorten.
    m_settings.StoreProtectedItem(CSettings::kValidRasEntries, records);
    std::string whole;
    ASSERT_EQ(platform::Registry::ReadBinary(platform::RegRoot::CurrentUser, subKey, name, whole),
              platform::RegResult::Success);
    std::vector<Case> all(std::begin(cases), std::end(cases));
    std::vector<std::string> cutNames;
    // The names are all built before the next loop takes pointers to them. A vector that grows
    // moves its strings, and c_str() pointers taken earlier would then dangle.
    for (size_t length = 1; length < whole.size(); ++length)
        cutNames.push_back("cut to " + std::to_string(length));
    // Runs from 1 to one byte short of the whole: length 0 is the "emptied" case and the full
    // length would be valid. `length` is captured by copy because the lambda runs long after this
    // loop has ended.
    for (size_t length = 1; length < whole.size(); ++length)
        all.push_back({cutNames[length - 1].c_str(),
                       [&, length]
                       {
                           ASSERT_EQ(platform::Registry::WriteBinary(platform::RegRoot::CurrentUser,
                                                                     subKey, name,
                                                                     whole.substr(0, length)),
                                     platform::RegResult::Success);
                       },
                       "fails its check"});
    Start(DefaultProviders(), false);
    MakeEntry("Eigen", "0301234", "anna", "geheim");
    // Gives a mistaken first start something to do: it would allow "Eigen", and the check for an
    // empty list below would fail.
    ASSERT_TRUE(m_controller->GetAssignmentStore().Add("id-4", "Eigen", 46000.0));
    for (const Case& c : all)
    {
        SCOPED_TRACE(c.what);
        // A failed ASSERT in the lambda leaves only the lambda; the failure is recorded, but the
        // loop goes on with this case.
        c.damage();
        std::string stored;
        // SIZE_MAX lets the oversized value be read for comparison too. The result code is kept as
        // well, because after "deleted" there are no bytes and the later read has to fail in the
        // same way.
        const platform::RegResult before = platform::Registry::ReadBinary(
            platform::RegRoot::CurrentUser, subKey, name, stored, SIZE_MAX);
        m_settings.ClearValidRasEntries(); // as a new start has it
        // A new controller for each case, over the same settings object, plays the next start of
        // the program.
        m_controller = std::make_unique<CActiveProvider>(
            &m_settings, m_settings.GetDefaultProvider(), &m_messages, &m_report, &m_main);
        Start(DefaultProviders(), false);
        std::vector<std::string> log;
        // The sink writes into the local `log`, so the former one is put back right after
        // Initialize, before the ASSERT that could leave the test.
        const platform::LogSink previous =
            platform::SetLogSink([&](const std::string& line) { log.push_back(line); });
        const bool started = m_controller->Initialize();
        platform::SetLogSink(previous);
        ASSERT_TRUE(started) << BoxTexts();
        EXPECT_TRUE(m_settings.GetValidRasEntries().empty());
        // Exactly one name in each round, so the notes of earlier cases must be gone once they
        // have been taken.
        EXPECT_EQ(m_settings.TakeDamagedLists(),
                  std::vector<std::string>{CSettings::kValidRasEntries});
        std::string after;
        EXPECT_EQ(platform::Registry::ReadBinary(platform::RegRoot::CurrentUser, subKey, name,
                                                 after, SIZE_MAX),
                  before);
        // Compared inside EXPECT_TRUE, which keeps a value of more than a megabyte out of the
        // failure message.
        EXPECT_TRUE(after == stored) << "the stored list stays as it was";
        // Item name and reason have to stand in the same log line; two separate lines would not
        // do.
        const bool told =
            std::any_of(log.begin(), log.end(),
                        [&](const std::string& line)
                        {
                            return line.find(CSettings::kValidRasEntries) != std::string::npos &&
                                   line.find(c.why) != std::string::npos;
                        });
        EXPECT_TRUE(told) << testing::PrintToString(log);
    }
}

// Each case breaks one precondition of Initialize and expects false, one close message to the main
// window, and a stop box unless the user cancelled the wizard.
TEST_F(ControllerEntriesTest, StartUpFailuresEndTheProgram)
{
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        unsigned text; // 0: ended without a message
        bool setupWizard;
    };
    const Case cases[] = {
        {"dial-up networking missing", [] { ::setenv("DALVANO_RAS_HIDE", "dvras_Dial", 1); }, 5102,
         false},
        {"installation folder missing", [] { WriteMachineValue("PATH", ""); }, 5105, false},
        {"setup wizard cancelled",
         [this]
         {
             WriteUserValue("DefaultDFUDeviceName", "DEFAULT");
             m_dialogs.setupFinished = false;
         },
         0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_controller = std::make_unique<CActiveProvider>(
            &m_settings, m_settings.GetDefaultProvider(), &m_messages, &m_report, &m_main);
        Start(DefaultProviders(), false);
        // Runs between Start and Initialize, so that the precondition is broken at the moment
        // Initialize looks at it.
        c.prepare();
        const size_t boxes = Boxes().size();
        const size_t closes = m_main.CountMessages(platform::kMsgClose, 0);
        m_dialogs.calls.clear();
        EXPECT_FALSE(m_controller->Initialize());
        ::unsetenv("DALVANO_RAS_HIDE");
        // Counted as a difference, because the close messages of earlier cases stay in the list.
        EXPECT_EQ(m_main.CountMessages(platform::kMsgClose, 0) - closes, 1u);
        ASSERT_EQ(Boxes().size() - boxes, c.text ? 1u : 0u) << BoxTexts();
        if (c.text)
        {
            EXPECT_EQ(Boxes().back().request.text, platform::ProgramString(c.text));
            EXPECT_EQ(Boxes().back().request.caption, "Dalvano 3.0");
            EXPECT_EQ(Boxes().back().request.icon, platform::PromptIcon::Stop);
        }
        EXPECT_EQ(m_dialogs.calls.size(), c.setupWizard ? 1u : 0u);
        // Folder and device name are put back so that the next case fails for its own reason only.
        WriteMachineValue("PATH", m_folder);
        WriteUserValue("DefaultDFUDeviceName", "Standardmodem");
    }
    EXPECT_FALSE(EntryExists(kProductEntryName));
    // With the device name restored, "ProviderCheck" set to "X" brings up the update wizard
    // instead of the setup wizard. The controller is the one whose Initialize failed last, so a
    // failed start can be repeated on the same object.
    WriteUserValue("ProviderCheck", "X");
    m_dialogs.calls.clear();
    EXPECT_TRUE(m_controller->Initialize());
    EXPECT_EQ(m_dialogs.calls, std::vector<std::string>{"UpdateWizard"});
}

// The option's entry is tried against each mix of allowed lists, watch level and protection
// switch. A refusal gives false, one box and no dial.
TEST_F(ControllerEntriesTest, CommandLineEntryIsDialledOnlyWhenTheDialerProtectionAllowsIt)
{
    struct Case
    {
        const char* what;
        const char* entry;
        // One record per line, its fields each closed by three tabs: name, number, and 1 for
        // allowed or 0 for forbidden.
        const char* allowedEntries; // ValidRasEntries records
        // The same layout without the flag; being listed is enough to allow the number.
        const char* allowedNumbers; // ValidRasNumbers records
        const char* level;
        const char* protection;
        bool dials;
    };
    // Numbers are compared without hyphens and spaces: the stored "030-1234" and "030 1234" both
    // match 0301234, while 0309999 does not, even under the right name. At level 3 an unlisted
    // entry is refused; at level 2 Fremd's 0301234 passes and Service's 01801234 does not; at
    // level 1 Service is dialled too.
    const Case cases[] = {
        {"not allowed", "Fremd", "", "", "3", "1", false},
        {"allowed entry", "Fremd", "Fremd\t\t\t030-1234\t\t\t1\t\t\t\n", "", "3", "1", true},
        {"allowed name with another number", "Fremd", "Fremd\t\t\t0309999\t\t\t1\t\t\t\n", "", "3",
         "1", false},
        {"forbidden entry", "Fremd", "Fremd\t\t\t0301234\t\t\t0\t\t\t\n", "", "3", "1", false},
        {"allowed number", "Fremd", "", "Jemand\t\t\t030 1234\t\t\t\n", "3", "1", true},
        {"level 2, ordinary number", "Fremd", "", "", "2", "1", true},
        {"level 2, dialer prefix", "Service", "", "", "2", "1", false},
        {"warn-only level", "Service", "", "", "1", "1", true},
        {"protection off", "Fremd", "", "", "3", "0", true},
    };
    Start();
    MakeEntry("Fremd", "0301234", "anna", "geheim");
    MakeEntry("Service", "01801234", "anna", "geheim");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_settings.StoreProtectedItem(CSettings::kValidRasEntries, c.allowedEntries);
        m_settings.StoreProtectedItem(CSettings::kValidRasNumbers, c.allowedNumbers);
        m_settings.StoreProtectedItem(CSettings::kConnectionWatch, c.level);
        WriteUserValue("ProviderTyp", c.protection);
        // From here on a connect dials this entry, although ConnectTo is still given a provider
        // id.
        m_controller->SetBtxEntry(true, c.entry);
        const size_t dials = JournalNumbers("dial").size();
        const size_t boxes = Boxes().size();
        // The return value, the journal and the line state are checked separately, so a refusal
        // that comes only after dialling would show up.
        EXPECT_EQ(ConnectTo("id-4"), c.dials);
        EXPECT_EQ(JournalNumbers("dial").size() - dials, c.dials ? 1u : 0u);
        EXPECT_EQ(m_controller->IsConnected(), c.dials);
        if (!c.dials)
        {
            ASSERT_EQ(Boxes().size() - boxes, 1u) << BoxTexts();
            EXPECT_EQ(Boxes().back().request.text, platform::ProgramString(5626));
        }
        // Done after refused cases too, where no line stands, so the next case starts with the
        // line down.
        m_controller->HangUp();
    }
    // no entry given with the option
    m_controller->SetBtxEntry(true, "");
    const size_t boxes = Boxes().size();
    // True with a box and no dial: an option without an entry is handled as a message, not as a
    // failed connect.
    EXPECT_TRUE(ConnectTo("id-4"));
    ASSERT_EQ(Boxes().size() - boxes, 1u);
    EXPECT_EQ(Boxes().back().request.text, platform::ProgramString(5114));
    EXPECT_TRUE(m_dialogs.calls.empty()); // the stored logins were complete
}

TEST_F(ControllerEntriesTest, CreatingAProviderEntryAsksFirst)
{
    struct Case
    {
        const char* name;
        bool registration;
        float baseFee;
        // The boxes expected, in the order in which they appear; the last one is the question that
        // gets No.
        std::vector<std::string> texts;
    };
    const std::string registration = platform::ProgramString(5508);
    // With a base fee of 0 the question stands alone; with 4.99 a second line with the fee is
    // added. The last provider needs no registration and gets a note before its question.
    const Case cases[] = {
        {"Anmeldenetz", true, 0.0f, {registration}},
        {"Anmeldenetz",
         true,
         4.99f,
         {registration + "\n(Monatliche Grundgeb\xFChr des Anbieters : 4.99 EUR)"}},
        {"FreeNet Spezial",
         false,
         0.0f,
         {platform::ProgramString(201), platform::ProgramString(5119)}},
    };
    Start();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTarifProvider provider;
        provider.SetId("id-77");
        provider.SetName(c.name);
        provider.SetRegistrationRequired(c.registration);
        provider.SetBaseFee(c.baseFee);
        const size_t before = Boxes().size();
        // Answers are used up in the order they are scripted, so the Ok for the note has to go in
        // ahead of the No.
        if (c.texts.size() == 2)
            m_prompter.Script({PromptAnswer::Ok}); // the note first
        m_prompter.Script({PromptAnswer::No});
        // A marker: after a No the caller's name has to come back untouched.
        std::string entry = "alt";
        EXPECT_EQ(m_controller->CreateProviderEntry(&provider, entry), DIAL_CANCELLED);
        EXPECT_EQ(entry, "alt");
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size() - before, c.texts.size()) << BoxTexts();
        for (size_t i = 0; i < c.texts.size(); ++i)
        {
            EXPECT_EQ(boxes[before + i].request.text, c.texts[i]);
            EXPECT_EQ(boxes[before + i].request.caption, "Korvex Dalvano 3.0");
        }
        EXPECT_EQ(boxes.back().request.buttons, platform::PromptButtons::YesNo);
    }
    // Zero means that no box came up beyond those an answer was prepared for.
    EXPECT_EQ(m_prompter.Unscripted(), 0u);
    EXPECT_TRUE(m_dialogs.calls.empty());
}

TEST_F(ControllerEntriesTest, FirstDialOfANewEntryUsesTheStoredPassword)
{
    Start();
    // The scenario names the user and the hash of the password, so a connect shows that exactly
    // this login was used for the dial.
    SetScenario("019301004",
                "connect user=anna pwsha=" + platform::RasControl::PasswordHash("geheim"));
    m_prompter.Script({PromptAnswer::Yes});
    // What the user enters in the new-entry dialog. It differs from the preset "user-id-4" on
    // purpose, so the check shows that the entered login wins.
    m_dialogs.newEntry.login = {"anna", "geheim", true};
    m_dialogs.newEntry.activationDate = 46000.0;
    ASSERT_TRUE(ConnectTo("id-4")) << BoxTexts();
    EXPECT_TRUE(m_controller->IsConnected());
    EXPECT_EQ(m_dialogs.newEntryPreset.entryName, "Anmeldenetz");
    EXPECT_EQ(m_dialogs.newEntryPreset.login.userName, "user-id-4");
    EXPECT_FALSE(m_dialogs.newEntryFixed);
    // After the connect the new entry has to be known in three places: the assignment, the
    // provider's registered flag, and the ranking, which is told to refresh once.
    EXPECT_EQ(Assigned("id-4"), "Anmeldenetz");
    EXPECT_TRUE(Provider("id-4").IsRegistered());
    EXPECT_EQ(m_main.CountMessages(MYWM_REFRESH_RANKING, 0), 1u);
    EXPECT_EQ(m_controller->GetEntryName(), "Anmeldenetz");
    m_controller->HangUp();
    // The provider's entry is current only for the connection; after the hang-up the controller is
    // back on its own.
    EXPECT_EQ(m_controller->GetEntryName(), kProductEntryName);

    // registered with a complete login: dialled without a dialog
    m_dialogs.calls.clear();
    ASSERT_TRUE(ConnectTo("id-4")) << BoxTexts();
    EXPECT_TRUE(m_controller->IsConnected());
    EXPECT_TRUE(m_dialogs.calls.empty());
    m_controller->HangUp();

    // a login without a saved password asks; cancelled, nothing is dialled
    m_controller->SetEntryLoginData("anna", "geheim", false);
    // The login above was stored with its saved flag false, and that alone brings up the dialog,
    // although a password was passed along.
    m_dialogs.userDataOk = false;
    const size_t dials = JournalNumbers("dial").size();
    EXPECT_TRUE(ConnectTo("id-4"));
    EXPECT_EQ(m_dialogs.calls, std::vector<std::string>{"UserData Anmeldenetz anna"});
    EXPECT_EQ(JournalNumbers("dial").size(), dials);

    // entered in the dialog: stored and dialled
    m_dialogs.userDataOk = true;
    m_dialogs.userData = {"anna", "geheim", true};
    ASSERT_TRUE(ConnectTo("id-4"));
    EXPECT_TRUE(m_controller->IsConnected());
    m_controller->HangUp();
    std::string user, password;
    // Starts as false, so the true below has to come from the stored login.
    bool saved = false;
    m_controller->GetEntryLoginData(user, password, saved);
    EXPECT_EQ(user, "anna");
    EXPECT_EQ(password, "geheim");
    EXPECT_TRUE(saved);
}

TEST_F(ControllerEntriesTest, EntryNamesAndDeletion)
{
    Start();
    MakeEntry("Anbieter", "0301");
    MakeEntry("Anbieter(1)", "0302");
    // The suffix counts up until a name is free: the plain name and "(1)" are taken, so "(2)" is
    // returned. A name not in use comes back unchanged.
    EXPECT_EQ(m_controller->MakeUniqueEntryName("Anbieter"), "Anbieter(2)");
    EXPECT_EQ(m_controller->MakeUniqueEntryName("Neu"), "Neu");

    // a provider's entry goes with its assignment
    ASSERT_TRUE(m_controller->GetAssignmentStore().Add("id-4", "Anbieter", 46000.0));
    CTarifProvider& provider = Provider("id-4");
    provider.SetRegistered(true);
    // One call removes the phone-book entry and the assignment, clears the registered flag and
    // sends one refresh of the ranking.
    m_controller->DeleteProviderEntry(&provider);
    EXPECT_EQ(Assigned("id-4"), "null");
    EXPECT_FALSE(provider.IsRegistered());
    EXPECT_FALSE(EntryExists("Anbieter"));
    EXPECT_EQ(m_main.CountMessages(MYWM_REFRESH_RANKING, 0), 1u);
    EXPECT_TRUE(Boxes().empty()) << BoxTexts();

    // an entry already gone: the assignment is removed all the same
    ASSERT_TRUE(m_controller->GetAssignmentStore().Add("id-4", "Weg", 46000.0));
    // "Weg" was never put in the phone book. The box reports that, yet the refresh count still
    // rises to 2 because the assignment did go.
    m_controller->DeleteProviderEntry(&provider);
    EXPECT_EQ(Assigned("id-4"), "null");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].request.text, platform::ProgramString(5116));
    EXPECT_EQ(m_main.CountMessages(MYWM_REFRESH_RANKING, 0), 2u);

    // no assignment at all
    m_controller->DeleteProviderEntry(&provider);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].request.text, platform::ProgramString(5114));
    // Still 2: with no assignment nothing changed, so no refresh is sent.
    EXPECT_EQ(m_main.CountMessages(MYWM_REFRESH_RANKING, 0), 2u);
}

TEST_F(ControllerEntriesTest, OwnEntryResetAndDevices)
{
    Start();
    ASSERT_TRUE(ConnectTo("id-1"));
    m_controller->HangUp();
    // The hang-up leaves the dialled number in the own entry, which gives the reset something to
    // undo.
    EXPECT_EQ(std::string(ReadEntry(kProductEntryName).localNumber), "019301001");
    EXPECT_EQ(m_controller->ResetOwnEntry(), 0);
    EXPECT_EQ(std::string(ReadEntry(kProductEntryName).localNumber), "01925555");
    EXPECT_EQ(StoredUser(kProductEntryName), "mov");
    // The reset writes the dial library's name as well; without it the entry would differ from the
    // one left by a connect.
    EXPECT_NE(std::string(ReadEntry(kProductEntryName).customDialDll), "");

    const auto& devices = m_controller->GetDeviceList();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0], "Standardmodem");
    EXPECT_EQ(devices[1], "ISDN-Adapter Kanal 1");
    std::string name = "x", type = "x";
    // The index counts from 0, so 1 is the second device.
    m_controller->GetDevice(name, type, 1);
    EXPECT_EQ(name, "ISDN-Adapter Kanal 1");
    EXPECT_EQ(type, "isdn");
    // One past the end: both strings are cleared, so they do not keep the ISDN values of the call
    // before.
    m_controller->GetDevice(name, type, 2);
    EXPECT_EQ(name, "");
    EXPECT_EQ(type, "");
}
