#pragma once
#include <string>

class CActiveProvider;

// The usage report as the session and the controller feed it: the tariff of
// the connection, the start and end of every segment with the tariff values
// the segment was billed with, the clock check, and storing and sending.
// The report object of the main dialog implements it.
class CSessionReport
{
  public:
    virtual ~CSessionReport() = default;

    // The controller whose connection state the sending asks.
    virtual void SetConnection(CActiveProvider* controller) = 0;
    // The billed provider by value: a tariff reload may delete the record.
    virtual void SetTarif(const std::string& providerId, const std::string& providerName) = 0;
    // A new segment's tariff values (price and fee in cents, takt in seconds).
    virtual void AddTarifData(float price, float dialInFee, int takt) = 0;
    // The first segment's values after the connection start was corrected.
    virtual void ReplaceTarifData(float price, float dialInFee, int takt) = 0;
    virtual void AddStartTime(double time) = 0;
    virtual void SetStartTime(double time) = 0;
    virtual void AddEndTime(double time) = 0;
    // 0: no drift; 1: start times re-spread; 2: end times moved as well.
    virtual int AdjustTimes(double reference) = 0;
    // A clock jump of `span` days moves every time.
    virtual void AdjustTimeChanged(double span) = 0;
    virtual void AdjustTarifDataSecond() = 0;
    virtual void SetNtpSync(int checked) = 0;
    // Sends the report stored at the last hang-up.
    virtual void SendLastConnectionData() = 0;
    // Stores this connection's report for the next one.
    virtual void SaveConnectionData() = 0;
};
