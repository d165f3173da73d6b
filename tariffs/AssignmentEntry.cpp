/*
 * Writes an assignment entry as name, bar and date, and reads such a text back. Writing drops the
 * time of day, while reading accepts one.
 */
#include "tariffs/AssignmentEntry.h"

#include "platform/base/DateTime.h"
#include "platform/base/Numbers.h"
#include "tariffs/DateHelper.h"

#include <cmath>

std::string CAssignmentEntry::FormatValue() const
{
    const platform::DateParts d = platform::SplitDate(m_dateRegistration);
    // the file keeps only the day
    return m_strEntryName + "|" + platform::FormatC("%d/%d/%d 0:0:0", d.day, d.month, d.year);
}

bool CAssignmentEntry::ParseValue(const std::string& value, std::string& entryName, double& date)
{
    const size_t bar = value.find('|');
    if (bar == std::string::npos)
        return false;
    // day/month/year hour:minute:second
    const std::string rest = value.substr(bar + 1);
    int numbers[6] = {0, 0, 0, 0, 0, 0};
    size_t pos = 0;
    for (int i = 0; i < 6; ++i)
    {
        while (pos < rest.size() && rest[pos] == ' ')
            ++pos;
        const size_t start = pos;
        // Nine digits at most, so the number always fits an int.
        while (pos < rest.size() && rest[pos] >= '0' && rest[pos] <= '9' && pos - start < 9)
            ++pos;
        if (pos == start)
        {
            if (i < 3)
                return false; // the date itself is required, the time is not
            break;
        }
        numbers[i] = platform::ParseInt(std::string_view(rest).substr(start, pos - start));
        // One separator is skipped whichever it is, so their order is not checked.
        if (pos < rest.size() && (rest[pos] == '/' || rest[pos] == ':' || rest[pos] == ' '))
            ++pos;
    }
    double day = 0.0;
    if (!MakeValidDate(numbers[2], numbers[1], numbers[0], day))
        return false;
    if (numbers[3] > 23 || numbers[4] > 59 || numbers[5] > 59)
        return false;
    // The outputs are set after all checks, so a failed call leaves them unchanged.
    entryName = value.substr(0, bar);
    // The time becomes a fraction of a day: 6:0:0 is 21600 seconds and adds 0.25.
    date = day + (numbers[3] * 3600 + numbers[4] * 60 + numbers[5]) / platform::kSecondsPerDay;
    return true;
}
