#pragma once
#include <cstdint>
#include <string>

// One row of the HTML bill, its texts as shown (not yet escaped), and its
// cost in milli-euros as read from the cost text the row shows.
struct CBillRow
{
    std::string start; // DD.MM.YYYY HH:MM:SS
    std::string duration;
    std::string takt;
    std::string price;
    std::string dialInFee;
    std::string name;
    std::string number;
    std::string cost;
    int64_t costMilli = 0;
};
