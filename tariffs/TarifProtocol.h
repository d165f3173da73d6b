#pragma once

namespace platform
{
class ArchiveReader;
class ArchiveWriter;
} // namespace platform

// The usage counters of one provider in the current accounting period.
class CTarifProtocol
{
  public:
    static constexpr const char* kClassName = "CTarifProtocol";
    static constexpr int kSchema = 1;

    CTarifProtocol() = default;
    CTarifProtocol(const CTarifProtocol&) = default;
    CTarifProtocol& operator=(const CTarifProtocol&) = default;
    virtual ~CTarifProtocol() = default;

    // The end of the period, when the counters restart; 0 = not yet set.
    double GetPeriodDate() const { return m_datePeriod; }
    void SetPeriodDate(double date) { m_datePeriod = date; }
    int GetResetDay() const { return m_nResetDay; }
    // Kept within 1..31.
    void SetResetDay(int day);
    int GetCalls() const { return m_nCalls; }
    // Negative counts are stored as 0.
    void SetCalls(int calls) { m_nCalls = calls < 0 ? 0 : calls; }
    int GetOnlineMinutes() const { return m_nOnlineMinutes; }
    void SetOnlineMinutes(int minutes) { m_nOnlineMinutes = minutes < 0 ? 0 : minutes; }

    // The fields after the class tag: date state, date, minutes, reset day, calls.
    void Serialize(platform::ArchiveWriter& archive) const;
    bool Serialize(platform::ArchiveReader& archive);

  private:
    double m_datePeriod = 0.0;
    int m_nResetDay = 1;
    int m_nCalls = 0;
    int m_nOnlineMinutes = 0;
};
