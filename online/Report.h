#pragma once
#include "connection/SessionReport.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class CSettings;

// The usage report of one connection: the tariff, the start and end of
// every segment with its duration, cost, price and billing interval, and
// whether a time server checked the clock. Stored at hang-up in the
// per-user value "Reporting" and sent, signed, at the next connection.
class CReport : public CSessionReport
{
  public:
    static constexpr const char* kValueName = "Reporting";
    static constexpr const char* kSeparator = "<|;-)|>";
    static constexpr const char* kAgent = "Microsoft Internet Browser";
    static constexpr uint32_t kTimeoutMs = 500;
    // the whole request, from the connection to the end of the answer
    static constexpr uint32_t kRequestBoundMs = 3000;

    explicit CReport(CSettings* settings);

    void SetConnection(CActiveProvider* controller) override;
    // Whether the program's own connection stands; SetConnection asks the
    // controller, a test may ask something else.
    void SetConnectionCheck(std::function<bool()> isConnected);

    void Reset();
    void SetTarif(const std::string& providerId, const std::string& providerName) override;
    void AddTarifData(float price, float dialInFee, int takt) override;
    void ReplaceTarifData(float price, float dialInFee, int takt) override;
    void AddStartTime(double time) override;
    void SetStartTime(double time) override;
    void AddEndTime(double time) override;
    int AdjustTimes(double reference) override;
    void AdjustTimeChanged(double span) override;
    void AdjustTarifDataSecond() override;
    void SetNtpSync(int checked) override;
    float SegmentCost(size_t index, int64_t seconds) const;

    void SaveConnectionData() override;
    void SendLastConnectionData() override;

    // The stored record completed for sending, and taken out of the store;
    // false (the store unchanged) when there is none or it holds no separator.
    bool GetLastConnectionData(std::string& text);
    // The address sent: the last one of the host's, unless it is below
    // 1024 and earlier ones remain; 0 without any.
    bool GetIpAddress(uint32_t& address);
    // HMAC-MD5 over the text, Base64, the first 12 characters.
    static std::string Sign(const std::string& key, const std::string& text);
    // One GET while the connection stands; true on a 2xx answer.
    bool SendRequest(const std::string& url);

    // The record as SaveConnectionData stores it.
    std::string ComposeRecord() const;
    // "%d%m%y%H%M%S" of a date-time.
    static std::string TimeText(double time);
    // Cents times 100, halves rounded up.
    static int Hundredths(float cents);
    // A short text naming the system and its version, at most 64 characters.
    static std::string SystemText();

  private:
    struct Stamp
    {
        double time;
        std::string text;
    };
    static Stamp MakeStamp(double time) { return {time, TimeText(time)}; }
    int64_t SecondsOf(size_t segment) const;

    CSettings* m_pSettings = nullptr;
    std::string m_strReportId;
    std::vector<Stamp> m_starts;
    std::vector<Stamp> m_ends;
    bool m_bProvider = false;
    std::string m_strProviderId;
    std::string m_strProviderName;
    std::vector<uint32_t> m_durations;
    std::vector<float> m_fees;
    std::vector<float> m_prices;
    std::vector<float> m_costs;
    std::vector<uint16_t> m_taktes;
    int m_nNtpSync = 0;
    std::function<bool()> m_isConnected;
    std::string m_strKey;
    mutable std::recursive_mutex m_lock;
    std::string m_strWinVersion;
    std::string m_strProgramVersion;
};
