#pragma once
#include "connection/CostSegment.h"

#include <cstdint>
#include <string>
#include <vector>

// What the next start needs to go on billing a connection where a killed
// run stopped. It lives in a file of the installation folder beside the cost
// log and the usage counters, and is replaced atomically each time it
// changes, so a kill leaves either the old or the new state, never a mix.
struct CKeptConnection
{
    static constexpr const char* kFileName = "verbindung.dat";

    enum class Phase
    {
        Running, // the meter bills it; the records hold the segment it wrote last
        Billed,  // the start-up check has billed the rest: the records hold it
    };

    Phase phase = Phase::Running;
    uint32_t line = 0; // the line's handle in the dial-up service
    std::string providerId;
    // The provider's counted online minutes when the line came up; -1 when
    // no counter of it was kept.
    int baseMinutes = -1;
    int segments = 0;          // the segments the meter wrote of the connection
    uint64_t segmentEndMs = 0; // the line's time at the end of the last of them
    double segmentEnd = 0.0;   // that end, local date-time
    int countTo = -1;          // Billed: the online minutes once the rest is counted; -1: none
    std::vector<CCostSegment> records; // what belongs in the cost log, written or not yet

    static std::string PathIn(const std::string& folder);
    // False when nothing is kept there or what is there cannot be read.
    bool Load(const std::string& folder);
    bool Save(const std::string& folder) const;
    // True when nothing is kept there afterwards.
    static bool Clear(const std::string& folder);

    std::string Serialize() const;
    bool Parse(const std::string& text);
};
