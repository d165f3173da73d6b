#pragma once
#include <string_view>

// One row of the HTML bill, its texts as shown (not yet escaped); they
// refer to the record and the start text the row is made from.
struct CBillRow
{
    std::string_view start; // DD.MM.YYYY HH:MM:SS
    std::string_view duration;
    std::string_view takt;
    std::string_view price;
    std::string_view dialInFee;
    std::string_view name;
    std::string_view number;
    std::string_view cost;
};
