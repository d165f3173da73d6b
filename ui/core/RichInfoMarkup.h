#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The markup of the information texts: pairs of bold markers (character 8,
// written "\b" in texts) and link markers (character 11, "\v") around the
// ranges to set bold or underlined; web addresses in the text become links.
struct CTextRange
{
    size_t start;
    size_t end; // one past the last character
    bool operator==(const CTextRange&) const = default;
};

struct CRichInfoText
{
    std::string text; // without markers
    std::vector<CTextRange> bold;
    std::vector<CTextRange> underlined;
    std::vector<CTextRange> links; // the web addresses found in text
};

constexpr char kBoldMarker = 8;
constexpr char kLinkMarker = 11;
// Markers beyond this number per kind are removed but not noted.
constexpr size_t kMaxMarkers = 100;

// Turns the written markers "\b" and "\v" into their characters.
std::string ConvertWrittenMarkers(const std::string& text);
// Removes the markers and notes their ranges; a kind with an odd number of
// markers gets no format at all.
CRichInfoText ParseRichInfo(const std::string& text);
// The web addresses of a text: "http://", "https://" or "www." up to the
// next blank, control character or closing bracket, without a final period
// or comma.
std::vector<CTextRange> FindWebAddresses(const std::string& text);
// The address to open for a found link ("www." gets "http://"); empty when
// it is not an http or https address.
std::string WebAddressToOpen(const std::string& link);
