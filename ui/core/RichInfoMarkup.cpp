/*
 * Turns marked-up text into plain text plus the ranges to set bold, underlined or as links.
 * ParseRichInfo knows only the single marker characters, so a text with the written form has to
 * pass through ConvertWrittenMarkers first. Addresses are searched after the markers are gone, so
 * all ranges count positions in the same stripped text.
 */
#include "ui/core/RichInfoMarkup.h"

#include "platform/base/Text.h"

namespace
{
void ReplaceAll(std::string& text, const std::string& what, char by)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        text.replace(at, what.size(), 1, by);
}

// Parity is judged on count, the markers seen, not on the positions kept: 101 markers give no
// range although 100 were noted, 102 give 50.
std::vector<CTextRange> Pairs(const std::vector<size_t>& positions, size_t count)
{
    std::vector<CTextRange> ranges;
    if (count % 2 != 0)
        return ranges;
    for (size_t k = 0; k + 1 < positions.size(); k += 2)
        ranges.push_back({positions[k], positions[k + 1]});
    return ranges;
}

bool EndsAddress(unsigned char c)
{
    return c <= ' ' || c == '"' || c == '<' || c == '>' || c == ')' || c == ']' || c == '\'';
}
} // namespace

std::string ConvertWrittenMarkers(const std::string& text)
{
    std::string out = text;
    ReplaceAll(out, "\\b", kBoldMarker);
    ReplaceAll(out, "\\v", kLinkMarker);
    return out;
}

CRichInfoText ParseRichInfo(const std::string& text)
{
    CRichInfoText result;
    std::vector<size_t> bold;
    std::vector<size_t> link;
    size_t boldCount = 0;
    size_t linkCount = 0;
    result.text.reserve(text.size());
    for (char c : text)
    {
        if (c == kBoldMarker)
        {
            // The length so far is the index of the next kept character, so it serves as a start
            // and as an end one past the last: one character before the pair and two inside give
            // {1, 3}.
            if (bold.size() < kMaxMarkers)
                bold.push_back(result.text.size());
            ++boldCount;
        }
        else if (c == kLinkMarker)
        {
            if (link.size() < kMaxMarkers)
                link.push_back(result.text.size());
            ++linkCount;
        }
        else
            result.text.push_back(c);
    }
    result.bold = Pairs(bold, boldCount);
    result.underlined = Pairs(link, linkCount);
    result.links = FindWebAddresses(result.text);
    return result;
}

std::vector<CTextRange> FindWebAddresses(const std::string& text)
{
    std::vector<CTextRange> found;
    const std::string lower = platform::ToLowerAscii(text);
    size_t at = 0;
    while (at < lower.size())
    {
        size_t start = std::string::npos;
        for (const char* prefix : {"http://", "https://", "www."})
        {
            const size_t hit = lower.find(prefix, at);
            if (hit != std::string::npos && hit < start)
                start = hit;
        }
        if (start == std::string::npos)
            break;
        size_t end = start;
        while (end < text.size() && !EndsAddress(static_cast<unsigned char>(text[end])))
            ++end;
        while (end > start && (text[end - 1] == '.' || text[end - 1] == ','))
            --end;
        // "www." inside a word is no address; an address needs more than its prefix
        const bool insideWord =
            start > 0 && std::isalnum(static_cast<unsigned char>(text[start - 1]));
        const size_t prefixLength = lower.compare(start, 4, "www.") == 0 ? 4
                                    : lower[start + 4] == 's'            ? 8
                                                                         : 7;
        if (!insideWord && end > start + prefixLength)
            found.push_back({start, end});
        // Resumes behind the whole stretch, also when it was rejected, and always moves forward.
        at = std::max(end, start + 1);
    }
    return found;
}

std::string WebAddressToOpen(const std::string& link)
{
    const std::string lower = platform::ToLowerAscii(link);
    if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0)
        return link;
    if (lower.rfind("www.", 0) == 0)
        return "http://" + link;
    return {};
}
