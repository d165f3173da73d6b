/*
 * Checks the 64-bit NTP time value, which holds whole seconds in its upper half and the fraction
 * in its lower half, and the acceptance of server replies built on it. Calendar times go in
 * through FromUtc and come back through ToUtc, and raw bytes pass through FromWire and ToWire. The
 * reply tests make their stamps with the same conversions, so a fault in FromUtc can surface in
 * several tests at once.
 */
#include "clock/NtpTimestamp.h"

#include "platform/base/DateTime.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <vector>

namespace
{
CNtpCalendar Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                 int ms = 0)
{
    CNtpCalendar c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    c.millisecond = ms;
    return c;
}
} // namespace

// The expected weekdays count from Sunday as 0: 1 January 1970 was a Thursday, hence 4. Its
// seconds are the 25567 days since 1900 times 86400, which is 2208988800.
TEST(NtpTimestampTest, CalendarConversionBothWays)
{
    const struct
    {
        CNtpCalendar utc;
        uint32_t seconds;
        int weekday;
    } cases[] = {
        {Utc(1970, 1, 1), 2208988800u, 4},
        {Utc(2005, 3, 7, 9, 5, 2, 250), 3319175102u, 1},
        {Utc(2036, 2, 7, 6, 28, 15), 4294967295u, 4},
        // the next era: the seconds start again from 0
        {Utc(2036, 2, 7, 6, 28, 16), 0u, 4},
        {Utc(2037, 1, 31, 23, 59, 59, 999), 31080703u, 6},
    };
    for (const auto& c : cases)
    {
        const CNtpTimestamp stamp = CNtpTimestamp::FromUtc(c.utc);
        EXPECT_EQ(stamp.Seconds(), c.seconds) << c.utc.year;
        const CNtpCalendar back = stamp.ToUtc();
        EXPECT_EQ(back.year, c.utc.year);
        EXPECT_EQ(back.month, c.utc.month);
        EXPECT_EQ(back.day, c.utc.day);
        EXPECT_EQ(back.hour, c.utc.hour);
        EXPECT_EQ(back.minute, c.utc.minute);
        EXPECT_EQ(back.second, c.utc.second);
        // 999 ms has no exact form in steps of 1/2^32 s, so the way back must round. Cutting in
        // both directions would give 998.
        EXPECT_EQ(back.millisecond, c.utc.millisecond) << c.utc.year;
        EXPECT_EQ(back.weekday, c.weekday) << c.utc.year;
    }
    // 250 ms is a quarter of 2^32
    EXPECT_EQ(CNtpTimestamp::FromUtc(Utc(2005, 3, 7, 9, 5, 2, 250)).Value() & 0xFFFFFFFFu,
              0x40000000u);
}

// The value has its highest and its lowest bit set, so it needs all 64 bits. A conversion that
// went through a double, with 53 bits of precision, would lose the last one.
TEST(NtpTimestampTest, WireFormIsNetworkOrderSecondsFirst)
{
    const uint8_t wire[8] = {0xC5, 0xD4, 0x1B, 0x3E, 0x80, 0, 0, 0x01};
    const CNtpTimestamp stamp = CNtpTimestamp::FromWire(wire);
    EXPECT_EQ(stamp.Value(), 0xC5D41B3E80000001u);
    uint8_t out[8] = {};
    stamp.ToWire(out);
    EXPECT_EQ(0, memcmp(out, wire, sizeof wire));
}

TEST(NtpTimestampTest, DifferenceAndOffsetArithmetic)
{
    const CNtpTimestamp a = CNtpTimestamp::FromUtc(Utc(2026, 3, 14, 9, 30, 10, 500));
    const CNtpTimestamp b = CNtpTimestamp::FromUtc(Utc(2026, 3, 14, 9, 30, 0));
    // Half seconds are exact in binary, so this difference can be compared without a tolerance.
    EXPECT_DOUBLE_EQ(a - b, 10.5);
    EXPECT_DOUBLE_EQ(b - a, -10.5);
    // The tolerance is about four steps of the fraction, each 1/2^32 s or some 0.23 ns.
    EXPECT_NEAR(b.Plus(10.5) - a, 0.0, 1e-9);
    EXPECT_NEAR(a.Plus(-10.5) - b, 0.0, 1e-9);
    // an exchange across the era boundary
    const CNtpTimestamp before = CNtpTimestamp::FromUtc(Utc(2036, 2, 7, 6, 28, 15));
    // The seconds field runs from 4294967295 through 0 to 1 here. The difference is 2.0 only if
    // the subtraction wraps round with the 32-bit field.
    const CNtpTimestamp after = CNtpTimestamp::FromUtc(Utc(2036, 2, 7, 6, 28, 17));
    EXPECT_DOUBLE_EQ(after - before, 2.0);
    EXPECT_EQ(before.Plus(2.0).ToUtc().second, 17);
    EXPECT_EQ(before.Plus(2.0).ToUtc().year, 2036);
}

// The server is 50 s ahead, each way takes 0.1 s and the server holds the request for 0.1 s. The
// delay is 0.3 - (50.2 - 50.1) = 0.2, and the offset is (50.1 + (50.2 - 0.3)) / 2 = 50.0.
TEST(NtpTimestampTest, ReplyDelayAndOffset)
{
    const CNtpTimestamp t0 = CNtpTimestamp::FromUtc(Utc(2026, 3, 14, 9, 30, 0));
    CNtpReply reply;
    reply.originate = t0;
    reply.receive = t0.Plus(50.1);
    reply.transmit = t0.Plus(50.2);
    reply.destination = t0.Plus(0.3);
    EXPECT_NEAR(reply.Delay(), 0.2, 1e-6);
    EXPECT_NEAR(reply.Offset(), 50.0, 1e-6);
}

TEST(NtpTimestampTest, ReplyAcceptedOnlyWhenSound)
{
    const CNtpTimestamp sent = CNtpTimestamp::FromUtc(Utc(2026, 3, 14, 9, 30, 0));
    // Builds a 48-byte reply whose receive stamp is the request's own send time. Bytes without a
    // parameter stay zero, and the cases patch them afterwards.
    const auto packet = [&](uint8_t first, uint8_t stratum, const CNtpTimestamp& originate,
                            const CNtpTimestamp& transmit)
    {
        std::vector<uint8_t> p(48, 0);
        // The first byte packs leap (2 bits), version (3 bits) and mode (3 bits). 0x1C is leap 0,
        // version 3, mode 4; 0xDC differs from it in the leap bits, which are both set.
        p[0] = first;
        p[1] = stratum;
        originate.ToWire(p.data() + 24);
        sent.ToWire(p.data() + 32);
        transmit.ToWire(p.data() + 40);
        return p;
    };
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
    } cases[] = {
        {"server reply", packet(0x1C, 2, sent, sent), true},
        {"stratum 15", packet(0x1C, 15, sent, sent), true},
        {"longer than 48",
         [&]
         {
             // Bytes after the 48-byte header must not get a reply refused.
             auto p = packet(0x1C, 1, sent, sent);
             p.resize(68);
             return p;
         }(),
         true},
        {"client mode", packet(0x1B, 2, sent, sent), false},
        {"broadcast mode", packet(0x1D, 2, sent, sent), false},
        {"stratum 0", packet(0x1C, 0, sent, sent), false},
        {"stratum 16", packet(0x1C, 16, sent, sent), false},
        {"alarm leap", packet(0xDC, 2, sent, sent), false},
        {"other originate", packet(0x1C, 2, sent.Plus(1.0), sent), false},
        {"no transmit", packet(0x1C, 2, sent, CNtpTimestamp()), false},
        {"no receive",
         [&]
         {
             auto p = packet(0x1C, 2, sent, sent);
             CNtpTimestamp().ToWire(p.data() + 32);
             return p;
         }(),
         false},
        {"held longer than the round trip", packet(0x1C, 2, sent, sent.Plus(5.0)), false},
        {"short",
         [&]
         {
             // One byte less than the header, to pin the lower limit exactly.
             auto p = packet(0x1C, 2, sent, sent);
             p.resize(47);
             return p;
         }(),
         false},
    };
    for (const auto& c : cases)
    {
        CNtpReply reply;
        // The send time also serves as the arrival time, so the round trip is 0 s. The reply sent
        // 5 s after its receipt then has a delay of 0 - 5 = -5 s and must be refused.
        EXPECT_EQ(CNtpReply::Parse(c.bytes.data(), c.bytes.size(), sent, sent, reply), c.accepted)
            << c.what;
    }

    // stratum 0 with a kiss code in the reference id, as an answer to our request
    const struct
    {
        const char* code;
        bool ours;
        bool kiss;
    } kisses[] = {{"RATE", true, true},
                  {"DENY", true, true},
                  {"RSTR", true, true},
                  {"INIT", true, false},
                  {"DENY", false, false}};
    for (const auto& k : kisses)
    {
        // A changed originate stamp makes the reply an answer to some other request.
        auto p = packet(0x1C, 0, k.ours ? sent : sent.Plus(1.0), sent);
        std::copy(k.code, k.code + 4, p.begin() + 12);
        CNtpReply reply;
        // Starts as the opposite of the expected value, so the check fails if Parse leaves the
        // flag unwritten.
        bool kiss = !k.kiss;
        EXPECT_FALSE(CNtpReply::Parse(p.data(), p.size(), sent, sent, reply, &kiss)) << k.code;
        EXPECT_EQ(kiss, k.kiss) << k.code << (k.ours ? "" : " for another request");
    }
}
