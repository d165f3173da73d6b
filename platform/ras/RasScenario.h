#pragma once
#include <cstdint>
#include <string>

namespace platform
{
// Plain decimal digits up to 2^32 - 1: no sign, blank, exponent or other character.
bool RasParseDecimal(const std::string& text, uint32_t& out);

// What the simulated line does with a dialled number: it runs through the
// dial states one step apart and stops at finalState, with error (a failed
// dial), without one (a dial that never finishes) or connected; a connected
// line may drop after dropAfterMs. With user set, other credentials fail
// with 691 during authentication.
struct RasScenario
{
    uint32_t stepMs = 0; // 0: the service's default step
    uint32_t finalState = 0x2000;
    uint32_t error = 0;
    uint32_t dropAfterMs = 0; // 0: never
    std::string user;
    std::string passwordSha256; // hex; empty: any password

    // Text form, as the dialer tool and the state file write it:
    // "connect", "fail STATE ERROR", "hang [STATE]", "drop MS", each followed
    // by optional "step=MS", "user=NAME" (a name without blanks), "pwsha=HEX".
    std::string ToText() const;
    static bool FromText(const std::string& text, RasScenario& out);

    // Index of finalState in the dial sequence; -1 when it is none of its states.
    int FinalIndex() const;
};

// The dial states in the order they are reported.
constexpr uint32_t kRasDialSequence[] = {0, 1, 2, 3, 5, 14, 0x2000};
constexpr int kRasDialSequenceLength = 7;

// Where a line stands at a moment.
struct RasLineStatus
{
    uint32_t state = 0;
    uint32_t error = 0;
    bool gone = false; // hung up and down: the handle is no longer valid
    bool live = false; // dialling or connected: listed and holding its device
    bool connected = false;
    uint64_t connectedAtMs = 0; // 0: never reached
    uint64_t endMs = 0;         // when the line went down, 0 while up
};
} // namespace platform
