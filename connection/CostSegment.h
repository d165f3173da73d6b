#pragma once
#include <cstdint>
#include <string>

// One stretch of a connection at one price, as the meter billed it: the
// cost log writes a segment with the values it was billed with, not with
// the provider's values at the time of writing.
struct CCostSegment
{
    std::string providerId;   // "id-" and digits
    std::string providerName; // empty when the provider was not known
    std::string phoneNumber;  // the dial-in number
    double start = 0.0;       // local date-times, days since 30.12.1899
    double end = 0.0;
    int logTag = 0;         // the session's log tag, always 0
    int takt = 0;           // billing interval in seconds
    float price = 0.0f;     // cents per minute
    float dialInFee = 0.0f; // cents; 0 for a segment that continues a connection
    bool continued = false; // continues a connection after a price change
    long units = 0;         // billing units the meter added in this segment
    // How long the line stood in this segment by the monotonic clock; the
    // local times may jump (summer time). -1: not known, end minus start.
    int64_t stoodMs = -1;

    // Cents: the units at the segment's price plus its dial-in fee. The
    // meter adds the same amounts, so a connection's lines sum to the meter.
    double CostCents() const
    {
        const double perUnit = takt > 0 ? takt / 60.0 * price : 0.0;
        return units * perUnit + (continued ? 0.0 : dialInFee);
    }
    bool operator==(const CCostSegment&) const = default;
};
