/*
 * Converts a line scenario to its text form and back, with strict parsing of the numbers in it.
 * FromText collects words into a fresh scenario, checks its final state against the dial sequence
 * and copies it out at the end, so a refused text leaves the caller's scenario untouched.
 */
#include "platform/ras/RasScenario.h"

#include "platform/base/Numbers.h"

#include <sstream>
#include <vector>

namespace platform
{
bool RasParseDecimal(const std::string& text, uint32_t& out)
{
    // Ten digits at most keep the sum far below the 64-bit limit; the check after the loop then
    // refuses values such as 4294967296.
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFull)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

namespace
{
bool IsDialState(uint32_t state)
{
    for (uint32_t s : kRasDialSequence)
        if (s == state)
            return true;
    return false;
}
} // namespace

int RasScenario::FinalIndex() const
{
    // State 5, for example, has index 4, since the sequence has no state 4.
    for (int i = 0; i < kRasDialSequenceLength; ++i)
        if (kRasDialSequence[i] == finalState)
            return i;
    return -1;
}

std::string RasScenario::ToText() const
{
    std::string text;
    if (finalState == 0x2000 && dropAfterMs != 0)
        text = FormatC("drop %u", dropAfterMs);
    else if (finalState == 0x2000)
        text = "connect";
    else if (error != 0)
        text = FormatC("fail %u %u", finalState, error);
    else
        text = FormatC("hang %u", finalState);
    // A step of 0 is left out and reads back as 0, the service's default.
    if (stepMs != 0)
        text += FormatC(" step=%u", stepMs);
    if (!user.empty())
        text += " user=" + user;
    if (!passwordSha256.empty())
        text += " pwsha=" + passwordSha256;
    return text;
}

bool RasScenario::FromText(const std::string& text, RasScenario& out)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    if (words.empty())
        return false;
    RasScenario s;
    size_t next = 1;
    const std::string& kind = words[0];
    if (kind == "connect")
    {
    }
    else if (kind == "fail")
    {
        if (words.size() < 3 || !RasParseDecimal(words[1], s.finalState) ||
            !RasParseDecimal(words[2], s.error) || s.error == 0 || s.finalState == 0x2000)
            return false;
        next = 3;
    }
    else if (kind == "hang")
    {
        s.finalState = 5;
        // A second word with "=" is already an option: "hang step=100" keeps state 5, while "hang
        // 3" stops at state 3.
        if (words.size() > 1 && words[1].find('=') == std::string::npos)
        {
            if (!RasParseDecimal(words[1], s.finalState) || s.finalState == 0x2000)
                return false;
            next = 2;
        }
    }
    else if (kind == "drop")
    {
        if (words.size() < 2 || !RasParseDecimal(words[1], s.dropAfterMs) || s.dropAfterMs == 0)
            return false;
        next = 2;
    }
    else
    {
        return false;
    }
    // Refuses a final state the dial never passes through, such as 4 in "fail 4 691".
    if (!IsDialState(s.finalState))
        return false;
    for (; next < words.size(); ++next)
    {
        const std::string& w = words[next];
        // rfind with position 0 tests for the prefix alone. If an option is repeated, the last one
        // counts.
        if (w.rfind("step=", 0) == 0)
        {
            if (!RasParseDecimal(w.substr(5), s.stepMs))
                return false;
        }
        else if (w.rfind("user=", 0) == 0)
            s.user = w.substr(5);
        else if (w.rfind("pwsha=", 0) == 0)
            s.passwordSha256 = w.substr(6);
        else
            return false;
    }
    out = s;
    return true;
}
} // namespace platform
