#pragma once

// The moment of one tariff evaluation: a date-time and whether its day is a
// public holiday. Made for one ranking and discarded after it.
class CTarifMoment
{
  public:
    CTarifMoment(bool holiday, double dateTime) : m_dateTime(dateTime), m_bHoliday(holiday) {}
    virtual ~CTarifMoment() = default;

    double GetDateTime() const { return m_dateTime; }
    bool IsHoliday() const { return m_bHoliday; }

  private:
    double m_dateTime;
    bool m_bHoliday;
};
