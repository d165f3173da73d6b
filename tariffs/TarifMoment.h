#pragma once
#include "platform/base/DateTime.h"

// The moment of one tariff evaluation: a date-time and whether its day is a
// public holiday. Made for one ranking and discarded after it; the date-time
// is split into its calendar fields once, not for every condition.
class CTarifMoment
{
  public:
    CTarifMoment(bool holiday, double dateTime)
        : m_dateTime(dateTime), m_parts(platform::SplitDate(dateTime)), m_bHoliday(holiday)
    {
    }
    virtual ~CTarifMoment() = default;

    double GetDateTime() const { return m_dateTime; }
    // The calendar fields of GetDateTime().
    const platform::DateParts& GetParts() const { return m_parts; }
    bool IsHoliday() const { return m_bHoliday; }

  private:
    double m_dateTime;
    platform::DateParts m_parts;
    bool m_bHoliday;
};
