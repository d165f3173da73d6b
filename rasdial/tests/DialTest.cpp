/*
 * Dials phonebook entries through CUT_RAS against a scripted service and checks what comes back:
 * the result code, the state word, the error text and the journal of numbers dialled or hung up. A
 * typical test makes an entry, scripts how the line behaves and calls Dial, which runs until the
 * line is up or the attempt has ended. What has to happen in mid-dial is therefore done in the
 * window's action hook, run on a status notice. Tests of the number guard read the journal to show
 * that a refused number never reached the service.
 */
#include "RavikTestSupport.h"

#include "platform/base/FakeClock.h"
#include "platform/base/WindowsVersion.h"
#include "platform/ras/RasControl.h"
#include "rasdial/UT_RAS.h"

#include <cstring>
#include <memory>
#include <string>

using namespace ravik_test;

namespace
{
// Counts the errors a derived class gets to see.
class ObservedRas : public CUT_RAS
{
  public:
    int OnError(int code) override
    {
        errors.push_back(code);
        return code;
    }
    std::vector<int> errors;
};

class DialTest : public RavikFixture
{
  protected:
    void SetUp() override
    {
        RavikFixture::SetUp();
        platform::SetLoop(&m_loop);
        m_ras.SetDialStatusCallback(&m_window, MYWM_DIAL_STATUS);
    }
    void TearDown() override
    {
        // The loop is a member of the fixture, so the global pointer to it has to go before the
        // fixture does.
        platform::SetLoop(nullptr);
        RavikFixture::TearDown();
    }
    // CUT_RAS::Dial takes writable strings, hence the copies, which live until the call returns. A
    // null user or password stays null and is not turned into an empty string.
    int Dial(const char* entry, const char* prefix = "", const char* user = nullptr,
             const char* password = nullptr)
    {
        std::string p = prefix, u = user ? user : "", pw = password ? password : "";
        return m_ras.Dial(nullptr, entry, p.data(), user ? u.data() : nullptr,
                          password ? pw.data() : nullptr, nullptr, 0);
    }
    std::string DialErrorText()
    {
        // The callee is given no length, so the buffer has to hold the longest text it can
        // produce.
        char out[400];
        m_ras.GetRASDialErrorString(out);
        return out;
    }

    // Members are destroyed from the last to the first: m_ras goes before the window it sends its
    // notices to and before the loop.
    platform::HeadlessLoop m_loop;
    StatusWindow m_window;
    ObservedRas m_ras;
};

TEST_F(DialTest, NumberIsBuiltFromPrefixAreaCodeAndLocalNumber)
{
    struct Case
    {
        const char* area;
        const char* local;
        const char* prefix;
        const char* dialled;
    };
    // An area code without its leading 0 gets one, and one that has it gets no second: "30" and
    // "030" both give 0 + 030 + 1234567. An empty area adds nothing. Behind the carrier prefix,
    // "89" becomes 01019 + 089 + 555.
    const Case cases[] = {
        {"30", "1234567", "0", "00301234567"}, {"030", "1234567", "0", "00301234567"},
        {"", "1234567", "0", "01234567"},      {"030", "1234567", "", "0301234567"},
        {"89", "555", "01019", "01019089555"},
    };
    for (const Case& c : cases)
    {
        SetScenario(c.dialled, "fail 2 678");
        ASSERT_EQ(0u, MakeEntry("Provider", c.area, c.local));
        EXPECT_EQ(RASR_NOT_CONNECTED, Dial("Provider", c.prefix));
        const auto numbers = JournalNumbers("dial");
        ASSERT_FALSE(numbers.empty());
        EXPECT_EQ(c.dialled, numbers.back()) << c.area << "/" << c.local << "/" << c.prefix;
    }
}

TEST_F(DialTest, ConnectsReportsEveryStateAndHangsUp)
{
    ASSERT_EQ(0u, MakeEntry("Provider", "", "0192658"));
    SetScenario("0192658", "connect user=anna");
    EXPECT_EQ(RASR_SUCCESS, Dial("Provider", "", "anna", "geheim"));
    EXPECT_EQ(1, m_ras.IsConnected());
    EXPECT_EQ(0x2000u, m_ras.GetDialState());
    ASSERT_EQ(7u, m_window.received.size());
    EXPECT_EQ(0u, m_window.received[0].first);
    EXPECT_EQ("Opening Dialup Device", m_window.received[0].second);
    EXPECT_EQ(5u, m_window.received[4].first);
    EXPECT_EQ("Authorizing", m_window.received[4].second);
    EXPECT_EQ(0x2000u, m_window.received[6].first);
    EXPECT_EQ("Connection Complete", m_window.received[6].second);

    uint32_t sent = 0, received = 0, bps = 0, ms = 0;
    EXPECT_EQ(1, m_ras.GetStatistics(sent, received, bps, ms));
    EXPECT_EQ(56000u, bps);
    SetMajorVersion(4);
    EXPECT_EQ(0, m_ras.GetStatistics(sent, received, bps, ms));

    ASSERT_EQ(0, m_ras.EnumConnections());
    ASSERT_EQ(1u, m_ras.GetConnectionCount());
    CONNECTION_DATA data{};
    ASSERT_EQ(0, m_ras.GetConnectionData(&data, 0));
    EXPECT_STREQ("Provider", data.szEntryName);
    EXPECT_EQ(m_ras.GetRasConnHandle(), data.hRasConn);
    CONNECTION_DATA untouched{};
    std::strcpy(untouched.szEntryName, "alt");
    EXPECT_EQ(RASR_INDEX_OUT_OF_RANGE, m_ras.GetConnectionData(&untouched, 1));
    EXPECT_STREQ("alt", untouched.szEntryName);

    EXPECT_EQ(0, m_ras.HangUp());
    EXPECT_EQ(0u, m_ras.GetRasConnHandle());
    EXPECT_EQ(0, m_ras.IsConnected());
    EXPECT_EQ(RASR_NO_HANDLE, m_ras.HangUp());
    EXPECT_EQ(1u, JournalNumbers("hangup").size());
}

TEST_F(DialTest, WrongLoginFailsWithTheDialError)
{
    ASSERT_EQ(0u, MakeEntry("Provider", "", "0192658"));
    SetScenario("0192658", "connect user=anna");
    EXPECT_EQ(RASR_NOT_CONNECTED, Dial("Provider", "", "bert", "x"));
    // The state word carries the RAS error in its upper 16 bits and the state in the lower ones:
    // error 691 in state 5 gives 0x02B30005. The result code says merely that no connection was
    // made, so the cause has to be read here or from the text.
    EXPECT_EQ((691u << 16) | 5u, m_ras.GetDialState());
    EXPECT_EQ(0u, m_ras.GetRasConnHandle());
    EXPECT_EQ(std::string("691 Der Zugriff"), DialErrorText().substr(0, 15));
}

TEST_F(DialTest, NoAnswerThenCancelledRedial)
{
    ASSERT_EQ(0u, MakeEntry("Provider", "", "0192658"));
    SetScenario("0192658", "fail 2 678");
    EXPECT_EQ(RASR_NOT_CONNECTED, Dial("Provider"));
    EXPECT_EQ("678 Keine Antwort. ", DialErrorText());

    // The redial hangs in the dialling state until the user cancels.
    SetScenario("0192658", "hang 2");
    // Dial does not return while the line hangs, so the cancel has to come from inside a status
    // notice.
    m_window.action = [this](uint32_t state)
    {
        if (state == 2)
            m_ras.CancelDial();
    };
    EXPECT_EQ(RASR_NOT_CONNECTED, Dial("Provider"));
    EXPECT_EQ(0u, m_ras.GetRasConnHandle());
    EXPECT_EQ("Unbekannter Fehler. Bitte versuchen sie es erneut", DialErrorText());
    EXPECT_EQ(2u, JournalNumbers("hangup").size());
}

TEST_F(DialTest, CancelWhileAuthenticatingEndsTheDial)
{
    ASSERT_EQ(0u, MakeEntry("Provider", "", "0192658"));
    SetScenario("0192658", "hang 5");
    m_window.action = [this](uint32_t state)
    {
        if (state == 5)
            m_ras.CancelDial();
    };
    EXPECT_EQ(RASR_NOT_CONNECTED, Dial("Provider"));
    EXPECT_EQ(5u, m_window.received.back().first);
    EXPECT_EQ(0, m_ras.IsConnected());
    ASSERT_EQ(0, m_ras.EnumConnections());
    EXPECT_EQ(0u, m_ras.GetConnectionCount());
}

TEST_F(DialTest, DisconnectedWithoutErrorEndsTheWait)
{
    ASSERT_EQ(0u, MakeEntry("Provider", "", "0192658"));
    SetScenario("0192658", "hang 2");
    // Feeds in a notice of state 0x2001 with error 0. A wait that looked for a nonzero error alone
    // would not end on it.
    m_window.action = [](uint32_t state)
    {
        if (state == 2)
            CUT_RAS::RasDialStatus(0, 0x2001, 0);
    };
    EXPECT_EQ(RASR_NOT_CONNECTED, Dial("Provider"));
    EXPECT_EQ(0x2001u, m_ras.GetDialState());
}

TEST_F(DialTest, LineHungUpElsewhereEndsTheWait)
{
    ASSERT_EQ(0u, MakeEntry("Provider", "", "0192658"));
    SetScenario("0192658", "hang 3");
    m_window.action = [this](uint32_t state)
    {
        // Goes straight to the service, past m_ras, which has to notice the lost line by itself.
        // Which failure code results is left open below.
        if (state == 3)
            dvras_HangUp(m_ras.GetRasConnHandle());
    };
    EXPECT_NE(RASR_SUCCESS, Dial("Provider"));
    EXPECT_EQ(0, m_ras.IsConnected());
}

TEST_F(DialTest, PremiumNumberNeverReachesTheService)
{
    ASSERT_EQ(0u, MakeEntry("Provider", "0190", "123456"));
    EXPECT_EQ(RASR_NUMBER_REFUSED, Dial("Provider", "0"));
    EXPECT_TRUE(JournalNumbers("dial").empty());
    EXPECT_EQ(0u, m_ras.GetRasConnHandle());
    EXPECT_TRUE(m_ras.errors.empty());
    // The outside-line digit is not part of what the guard sees.
    ASSERT_EQ(0u, MakeEntry("Other", "", "0900123"));
    EXPECT_EQ(RASR_NUMBER_REFUSED, Dial("Other", "0"));
    EXPECT_TRUE(JournalNumbers("dial").empty());
}

TEST_F(DialTest, ANumberThatCannotBeReadWholeIsRefused)
{
    struct Case
    {
        std::string area, local;
        int result;
    };
    // A local number is read whole up to 127 characters and refused at 128. A field that is too
    // long must not count as empty, or the 0190 in it would go unseen.
    const Case cases[] = {
        {"", "0190 123456" + std::string(117, ' '), RASR_NUMBER_REFUSED}, // 128 characters
        {"0190123456", "", RASR_NUMBER_REFUSED},                          // 10 characters
        {"", "0192658" + std::string(120, ' '), RASR_SUCCESS},            // 127 characters
        {"030", "1234567", RASR_SUCCESS},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(0u, MakeEntry("Provider", c.area, c.local));
        EXPECT_EQ(c.result, Dial("Provider")) << '"' << c.area << "/" << c.local << '"';
        m_ras.HangUp();
    }
    EXPECT_EQ((std::vector<std::string>{"0192658" + std::string(120, ' '), "0301234567"}),
              JournalNumbers("dial"));
}

TEST_F(DialTest, ThePrefixIsGuardedWithTheNumber)
{
    struct Case
    {
        const char* prefix;
        const char* local;
        int result;
    };
    // Neither half need be barred alone: "01" and "90123456" join to "0190123456", and "019" with
    // "0301234" gives "0190301234". By contrast "0" with "1234567" makes "01234567", which begins
    // with 012 but passes, because the first 0 is read as the outside line.
    const Case cases[] = {
        {"0190", "123456", RASR_NUMBER_REFUSED},
        {"0,0190", "123456", RASR_NUMBER_REFUSED},
        {"00190", "123456", RASR_NUMBER_REFUSED},
        {"0900", "", RASR_NUMBER_REFUSED},
        {"0", "0,0900123456", RASR_NUMBER_REFUSED},
        {"#31", "0192658", RASR_NUMBER_REFUSED}, // a code the number would close
        {"0", "0192658", RASR_NOT_CONNECTED},
        {"*31#0,", "0192658", RASR_NOT_CONNECTED},
        {"01012", "0301234567", RASR_NOT_CONNECTED}, // a carrier, not 012
        // the prefix and the number make a premium number together on the line
        {"01", "90123456", RASR_NUMBER_REFUSED},
        {"019", "0301234", RASR_NUMBER_REFUSED},
        {"0,01", "90123456", RASR_NUMBER_REFUSED},
        {"00", "190123456", RASR_NUMBER_REFUSED}, // behind the outside-line "0"
        {"0", "1234567", RASR_NOT_CONNECTED},     // one outside-line digit: a local number
        {"0,", "1234567", RASR_NOT_CONNECTED},
        {"00", "301234567", RASR_NOT_CONNECTED},
    };
    // A scenario also applies with a prefix in front: "0192658" makes both "00192658" and
    // "*31#0,0192658" fail with 678.
    for (const char* number : {"0192658", "0301234567", "01234567", "0,1234567", "00301234567"})
        SetScenario(number, "fail 2 678");
    for (const Case& c : cases)
    {
        ASSERT_EQ(0u, MakeEntry("Provider", "", c.local));
        EXPECT_EQ(c.result, Dial("Provider", c.prefix)) << c.prefix << " " << c.local;
    }
    EXPECT_EQ((std::vector<std::string>{"00192658", "*31#0,0192658", "010120301234567", "01234567",
                                        "0,1234567", "00301234567"}),
              JournalNumbers("dial"));
}

// An outside-line digit with the dialling-mode letters, a service code and
// pauses around it: the number behind it is judged alone.
TEST_F(DialTest, AnOutsideLineDigitWithModeLettersLetsTheNumberBeJudgedAlone)
{
    const char* const prefixes[] = {"P0,w", "P0", "T0", "T0,", "*31#0,", "p0,W", "t0W", "0P"};
    const struct
    {
        const char* local;
        int result;
    } numbers[] = {
        {"0881 12345", RASR_NOT_CONNECTED},      // ordinary: no "0088" with the 0 before it
        {"0044 20 1234567", RASR_NOT_CONNECTED}, // international
        {"0190 123456", RASR_NUMBER_REFUSED},
    };
    // The keys hold bare digits: "088112345" serves the dial of "P0,w" with "0881 12345" too,
    // prefix and blank aside.
    for (const char* number : {"088112345", "0044201234567"})
        SetScenario(number, "fail 2 678");
    for (const char* prefix : prefixes)
        for (const auto& n : numbers)
        {
            ASSERT_EQ(0u, MakeEntry("Provider", "", n.local));
            EXPECT_EQ(n.result, Dial("Provider", prefix)) << prefix << " " << n.local;
        }
}

// The hook flash and the waits for a quiet line or the billing tone let the
// dial go on with a number of its own; a "#" that ends the number dials nothing.
TEST_F(DialTest, WhatFollowsAFlashOrAWaitIsGuardedAndAClosingHashDials)
{
    for (const char* local : {"0301234567!0190123456", "0301234567 @ 0900123456",
                              "0301234567$0137123456", "0301234567#0190123456"})
    {
        ASSERT_EQ(0u, MakeEntry("Provider", "", local));
        EXPECT_EQ(RASR_NUMBER_REFUSED, Dial("Provider", "0")) << local;
    }
    EXPECT_TRUE(JournalNumbers("dial").empty());
    SetScenario("00301234567#", "fail 2 678");
    ASSERT_EQ(0u, MakeEntry("Provider", "", "0301234567#"));
    EXPECT_EQ(RASR_NOT_CONNECTED, Dial("Provider", "0"));
    EXPECT_EQ(std::vector<std::string>{"00301234567#"}, JournalNumbers("dial"));
}

TEST_F(DialTest, ImmediateRefusalIsKeptAsTheDialError)
{
    // No entry of that name exists, so the dial is refused at the start and yields
    // RASR_DIAL_ERROR, not the RASR_NOT_CONNECTED of a call that began and failed. OnError gets
    // this code, while the RAS error 623 is kept apart in GetLastRASError.
    EXPECT_EQ(RASR_DIAL_ERROR, Dial("Missing"));
    EXPECT_EQ(623u, m_ras.GetLastRASError());
    EXPECT_EQ("623 ", DialErrorText().substr(0, 4));
    ASSERT_FALSE(m_ras.errors.empty());
    EXPECT_EQ(RASR_DIAL_ERROR, m_ras.errors.back());
}

TEST_F(DialTest, CloseRequestEndsTheDialAndStaysQueued)
{
    ASSERT_EQ(0u, MakeEntry("Provider", "", "0192658"));
    SetScenario("0192658", "hang 2");
    StatusWindow other;
    // Posted before the dial and to another window, so the wait inside Dial meets it. Dial has to
    // end without taking it off the queue, or the program would miss its request to close.
    m_loop.Post(&other, platform::kMsgClose, 0, 0);
    EXPECT_EQ(RASR_NOT_CONNECTED, Dial("Provider"));
    EXPECT_TRUE(m_loop.NextIsCloseOrQuit());
}

// Its service takes hang-ups without ever bringing the line down.
class StuckLineRas : public ObservedRas
{
  public:
    void HangUpLeavesTheLineUp()
    {
        // Zero reports success although nothing was hung up, so the return value alone cannot tell
        // whether the line is down.
        m_pRasHangUp = [](DvRasConn) -> uint32_t { return 0; };
    }
    void HangUpWorksAgain() { m_pRasHangUp = dvras_HangUp; }
};

TEST_F(DialTest, ACancelWhoseHangUpLeavesTheLineUpSaysSo)
{
    ASSERT_EQ(0u, MakeEntry("Provider", "", "0192658"));
    SetScenario("0192658", "hang 2");
    StuckLineRas ras;
    ras.SetDialStatusCallback(&m_window, MYWM_DIAL_STATUS);
    std::unique_ptr<platform::FakeClock> clock; // the hang-up gives up at once
    m_window.action = [&](uint32_t state)
    {
        // The clock doubles as a flag that the cancel was already made, so a repeated notice of
        // state 2 does not cancel again.
        if (state != 2 || clock)
            return;
        ras.HangUpLeavesTheLineUp();
        clock = std::make_unique<platform::FakeClock>();
        ras.CancelDial();
    };
    char prefix[] = "";
    // A cancel that brings the line down gives RASR_NOT_CONNECTED; this one does not, so the
    // result differs and the handle is kept for another try.
    EXPECT_EQ(RASR_DIAL_ERROR, ras.Dial(nullptr, "Provider", prefix, nullptr, nullptr, nullptr, 0));
    clock.reset();
    EXPECT_EQ(RASR_DIAL_ERROR, ras.errors.back());
    EXPECT_NE(0u, ras.GetRasConnHandle());
    ras.HangUpWorksAgain();
    EXPECT_EQ(0, ras.HangUp());
}

TEST_F(DialTest, HangUpOfALineThatStaysUpKeepsTheHandle)
{
    ASSERT_EQ(0u, MakeEntry("Provider", "", "0192658"));
    ASSERT_EQ(RASR_SUCCESS, Dial("Provider"));
    const DvRasConn line = m_ras.GetRasConnHandle();
    ASSERT_EQ(0u, platform::RasControl::SetEnabled(false));
    {
        // With the service off the line cannot be taken down. The fake clock covers this one call,
        // so the wait for the line takes no real time.
        platform::FakeClock clock;
        EXPECT_NE(0, m_ras.HangUp());
    }
    // Had the handle been cleared, the second hang-up would return RASR_NO_HANDLE and the line
    // would stay up.
    EXPECT_EQ(line, m_ras.GetRasConnHandle());
    ASSERT_EQ(0u, platform::RasControl::SetEnabled(true));
    EXPECT_EQ(0, m_ras.HangUp());
    EXPECT_EQ(0u, m_ras.GetRasConnHandle());
}

TEST_F(DialTest, AnotherObjectHangsUpAGivenConnection)
{
    ASSERT_EQ(0u, MakeEntry("Provider", "", "0192658"));
    ASSERT_EQ(RASR_SUCCESS, Dial("Provider"));
    DvRasConn line = m_ras.GetRasConnHandle();
    {
        CUT_RAS watcher;
        watcher.SetRasConn(line);
        EXPECT_EQ(1, watcher.IsConnected());
    } // destroying it hangs the line up
    // m_ras was not told of the hang-up, so IsConnected has to ask the service instead of relying
    // on a stored state.
    EXPECT_EQ(0, m_ras.IsConnected());
}

TEST(RasAvailabilityTest, MissingLibraryOrFunctionGives92)
{
    platform::test::TempRoot root;
    for (const auto& [variable, value] :
         {std::pair<const char*, const char*>{"DALVANO_RAS_LIBRARY", "/nonexistent/libras.so"},
          {"DALVANO_RAS_HIDE", "dvras_Dial"},
          {"DALVANO_RAS_HIDE", "dvras_ValidateEntryName"}})
    {
        ScopedEnv env(variable, value);
        ObservedRas ras;
        EXPECT_EQ(RASR_RAS_NOT_AVAILABLE, ras.InitRAS()) << value;
        char prefix[] = "";
        EXPECT_EQ(RASR_RAS_NOT_AVAILABLE,
                  ras.Dial(nullptr, "Provider", prefix, nullptr, nullptr, nullptr, 0));
        EXPECT_EQ(RASR_RAS_NOT_AVAILABLE, ras.EnumEntries());
        // All bits set means that no list has been read yet, which is different from 0 for an
        // empty one.
        EXPECT_EQ(0xFFFFFFFFu, ras.GetConnectionCount());
        EXPECT_EQ(0, ras.IsConnected());
        EXPECT_EQ(RASR_RAS_NOT_AVAILABLE, ras.errors.back());
    }
    // Statistics are optional; devices and the entry functions come from the
    // second library when missing, the create function under its name there.
    ScopedEnv env("DALVANO_RAS_HIDE",
                  "dvras_GetConnectionStatistics,dvras_EnumDevices,dvras_CreatePhonebookEntry");
    CUT_RAS ras;
    EXPECT_EQ(RASR_SUCCESS, ras.InitRAS());
    EXPECT_EQ(RASR_SUCCESS, ras.EnumDevices());
    EXPECT_EQ(2u, ras.GetDeviceCount());
}

TEST(RasAvailabilityTest, ServiceSwitchedOffGives92)
{
    platform::test::TempRoot root;
    ASSERT_EQ(0u, platform::RasControl::SetEnabled(false));
    CUT_RAS ras;
    EXPECT_EQ(RASR_RAS_NOT_AVAILABLE, ras.InitRAS());
    // The RAS error behind the refusal stays readable, though InitRAS returns a code of its own.
    EXPECT_EQ(711u, ras.GetLastRASError());
}

TEST_F(DialTest, ListsBeforeAndAfterEnumeration)
{
    CUT_RAS ras;
    EXPECT_EQ(0xFFFFFFFFu, ras.GetConnectionCount());
    EXPECT_EQ(0xFFFFFFFFu, ras.GetEntryCount());
    ASSERT_EQ(0, ras.EnumConnections());
    EXPECT_EQ(0u, ras.GetConnectionCount());
    DvRasConnection conn;
    // With an empty list even index 0 fails, and with RASR_FAILED; an index past the end of a
    // filled list gives RASR_INDEX_OUT_OF_RANGE, as index 2 of two entries does below.
    EXPECT_EQ(RASR_FAILED, ras.GetConnection(&conn, 0));

    ASSERT_EQ(0u, MakeEntry("Erster", "", "1"));
    ASSERT_EQ(0u, MakeEntry("Zweiter", "", "2"));
    ASSERT_EQ(0, ras.EnumEntries());
    ASSERT_EQ(2u, ras.GetEntryCount());
    char name[257];
    ASSERT_EQ(0, ras.GetEntryName(name, 1));
    EXPECT_STREQ("Zweiter", name);
    EXPECT_EQ(RASR_INDEX_OUT_OF_RANGE, ras.GetEntryName(name, 2));
    EXPECT_EQ(RASR_FAILED, ras.GetEntryName(nullptr, 0));

    ASSERT_EQ(0, ras.EnumDevices());
    ASSERT_EQ(2u, ras.GetDeviceCount());
    DvRasDevice device;
    ASSERT_EQ(0, ras.GetDevice(&device, 1));
    EXPECT_STREQ("isdn", device.deviceType);
}
} // namespace

namespace
{
class SerialRas : public CUT_RAS
{
  public:
    uint32_t Serial() const { return m_nSerial; }
};

TEST(DialCallbackTest, NoticesReachOnlyALiveBoundObject)
{
    platform::test::TempRoot root;
    uint32_t gone;
    {
        SerialRas ras;
        ras.SetHangUpOnDestroy(false);
        gone = ras.Serial();
    }
    // Bound by the number of an object that no longer exists: nothing is touched.
    CUT_RAS::RasDialStatus(0xFFFFFFFFu, 0xFFFFFFFFu, gone);
    // The binding names the object by number, so a late notice finds no match; through a stored
    // pointer it would write to a destroyed object.
    CUT_RAS::RasDialStatus(0, 0x2000, 0);

    SerialRas live;
    live.SetHangUpOnDestroy(false);
    // All bits set in the first two arguments make the call a binding, with the serial as the
    // third. The next call is a notice: state 3 and error 678 are packed into 0x02A60003.
    CUT_RAS::RasDialStatus(0xFFFFFFFFu, 0xFFFFFFFFu, live.Serial());
    CUT_RAS::RasDialStatus(0, 3, 678);
    EXPECT_EQ((678u << 16) | 3u, live.GetDialState());
    char text[400];
    live.GetRASDialErrorString(text);
    EXPECT_STREQ("678 Keine Antwort. ", text);
}
} // namespace
