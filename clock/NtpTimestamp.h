#pragma once
#include <cstddef>
#include <cstdint>

// A UTC calendar time of the time exchange; weekday 0 is Sunday.
struct CNtpCalendar
{
    int year = 1900;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int weekday = 1;
};

// An SNTP timestamp: whole seconds since 1 January 1900 UTC in the high 32
// bits, the fraction in units of 2^-32 s in the low ones. The seconds wrap
// on 7 February 2036; a value below 2^31 seconds is read as the next era.
class CNtpTimestamp
{
  public:
    CNtpTimestamp() = default;
    explicit CNtpTimestamp(uint64_t value) : m_value(value) {}

    // The current UTC time of the process's clock.
    static CNtpTimestamp Now();
    static CNtpTimestamp FromUtc(const CNtpCalendar& utc);
    // date: days since 30 December 1899, UTC.
    static CNtpTimestamp FromUtcDate(double date);
    CNtpCalendar ToUtc() const;
    double ToUtcDate() const;

    // Two 32-bit words in network byte order, seconds first.
    static CNtpTimestamp FromWire(const uint8_t* bytes);
    void ToWire(uint8_t* bytes) const;

    uint64_t Value() const { return m_value; }
    uint32_t Seconds() const { return static_cast<uint32_t>(m_value >> 32); }
    bool IsZero() const { return m_value == 0; }

    // a - b in seconds; correct across the era boundary for spans below 68 years.
    friend double operator-(const CNtpTimestamp& a, const CNtpTimestamp& b);
    CNtpTimestamp Plus(double seconds) const;
    bool operator==(const CNtpTimestamp& other) const { return m_value == other.m_value; }

  private:
    uint64_t m_value = 0;
};

// One exchange with a time server.
struct CNtpReply
{
    CNtpTimestamp originate;
    CNtpTimestamp receive;
    CNtpTimestamp transmit;
    CNtpTimestamp destination;

    double Delay() const { return (destination - originate) - (transmit - receive); }
    double Offset() const { return ((receive - originate) + (transmit - destination)) / 2.0; }

    // Takes a server's answer to the request sent at `sent`: at least 48
    // bytes, mode 4, stratum 1 to 15, no alarm leap indicator, a receive and
    // a transmit time, the originate time that was sent, and a round trip
    // that is not negative. False for anything else; `kissOfDeath` (when
    // given) tells whether the server answered our request with stratum 0
    // and the code "RATE", "DENY" or "RSTR": it asks not to be asked again.
    static bool Parse(const uint8_t* data, size_t size, const CNtpTimestamp& sent,
                      const CNtpTimestamp& destination, CNtpReply& reply,
                      bool* kissOfDeath = nullptr);
};
