#pragma once
#include "platform/loop/MessageLoop.h"

#include <cstdint>

// The numbers by which the connection, the windows and the updater reach the
// main window: its messages (platform::kMsgUser stands where the system's
// first free message number stands) with the codes they carry, and its
// timers. Other processes use them too (a second instance, the updater's
// close request), so they never change.

// ---- messages ----
constexpr uint32_t MYWM_DIAL_STATUS = platform::kMsgUser + 1;
constexpr uint32_t MYWM_REFRESH_RANKING = platform::kMsgUser + 3;
constexpr uint32_t MYWM_RANKING_CLOSED = platform::kMsgUser + 5;
constexpr uint32_t MYWM_REMOTE_CONNECT = platform::kMsgUser + 6;
constexpr uint32_t MYWM_REMOTE_DIAL_ENTRY = platform::kMsgUser + 7;
constexpr uint32_t MYWM_REMOTE_HANGUP = platform::kMsgUser + 8;
constexpr uint32_t MYWM_REMOTE_EXIT = platform::kMsgUser + 9;
constexpr uint32_t MYWM_TIMESERVER = platform::kMsgUser + 12;
constexpr uint32_t MYWM_INIT_TIME_TIMER = platform::kMsgUser + 17;
constexpr uint32_t MYWM_CHEAPER_TARIFF = platform::kMsgUser + 18;
// The end-now request: the main program ends without asking the user. The
// updater sends it to close the main program before it replaces its files.
constexpr uint32_t MYWM_EXIT = platform::kMsgUser + 112;

// ---- codes in wParam ----
// MYWM_DIAL_STATUS from the controller itself (the dial-up library's own
// notices carry its state word, whose low word never takes these values)
constexpr uint64_t kDialStatusAttempt = 1026;     // lParam: the attempt number
constexpr uint64_t kDialStatusMailRequest = 1028; // a mailbox poll is sent
// MYWM_TIMESERVER: the request to the clock thread and its three results
constexpr uint64_t kTimeServerStart = 1037;
constexpr uint64_t kTimeServerClockSet = 1038;   // lParam: the offset as text
constexpr uint64_t kTimeServerFailed = 1039;     // lParam: "0.0"
constexpr uint64_t kTimeServerClockRight = 1040; // lParam: "0.0"
// MYWM_CHEAPER_TARIFF: offer a cheaper tariff after a tariff update
constexpr uint64_t kCheaperTariffOffer = 0x413;
// MYWM_RANKING_CLOSED: the speed-test result window has closed
constexpr uint64_t kRankingClosed = 1;

// ---- timers of the main window ----
constexpr uint32_t IDT_URL_OF_DAY = 1;
constexpr uint32_t IDT_RANKING_TICK = 2;
constexpr uint32_t IDT_AUTO_CONNECT = 3;
constexpr uint32_t IDT_ONLINE_SECOND = 4;
constexpr uint32_t IDT_BILLING_UNIT = 5;
constexpr uint32_t IDT_MAIL_POLL = 6;
constexpr uint32_t IDT_MAIL_RESULT = 7;
constexpr uint32_t IDT_SECOND_CONNECTION = 8;
constexpr uint32_t IDT_START_UPDATER = 10;
constexpr uint32_t IDT_TO_TRAY = 11;
constexpr uint32_t IDT_CONNECTION_WATCH = 12;
constexpr uint32_t IDT_RASENTRY_WATCH = 13;
constexpr uint32_t IDT_AUTOSTART_WATCH = 14;
constexpr uint32_t IDT_SESSION_CHECK = 112;
constexpr uint32_t IDT_CLOCK = 113;

// the numbers other programs see
static_assert(MYWM_TIMESERVER == 1036 && MYWM_EXIT == 0x470);
