#pragma once
#include "tariffs/NodePool.h"
#include "tariffs/SmallLock.h"
#include "tariffs/TarifValues.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class CTarifRuleList;
class CTarifMoment;

// One internet-by-call tariff: whom to dial, how to log in, what a minute
// costs at the last evaluation, and copies of its usage counters. The tariff
// database owns the records; everyone else only points to them.
class CTarifProvider
{
  public:
    TARIF_POOLED_OBJECT
    CTarifProvider();
    virtual ~CTarifProvider();
    CTarifProvider(const CTarifProvider&) = delete;
    CTarifProvider& operator=(const CTarifProvider&) = delete;

    // Identity and login; every text is read and written under the lock.
    std::string GetId() const { return GetText(kId); }
    // Hints, for a walk over thousands of records in an order of its own
    // (the ranking's), that this record is read soon. PrefetchRecord: the
    // cache lines of its first 128 bytes, which hold what a ranking's row
    // reads of it (the texts' place, the prices and the flags).
    // PrefetchTexts: the start of its texts.
    void PrefetchRecord() const
    {
        const auto* at = reinterpret_cast<const char*>(this);
        __builtin_prefetch(at);
        __builtin_prefetch(at + 64);
        __builtin_prefetch(at + 127);
    }
    void PrefetchTexts() const
    {
        std::lock_guard lock(m_lock);
        __builtin_prefetch(m_texts.data());
    }
    void SetId(const std::string& id);
    std::string GetName() const { return GetText(kName); }
    void SetName(const std::string& name);
    std::string GetPhoneNumber() const { return GetText(kPhoneNumber); }
    void SetPhoneNumber(const std::string& number) { SetText(kPhoneNumber, number); }
    std::string GetUserName() const { return GetText(kUserName); }
    void SetUserName(const std::string& name);
    std::string GetPassword() const { return GetText(kPassword); }
    void SetPassword(const std::string& password);
    std::string GetInfo() const { return GetText(kInfo); }
    // Adds one line to the information text.
    void AppendInfo(const std::string& text);

    // The base set and the rules; the record owns both.
    CTarifValues* GetValues() const { return m_pValues.get(); }
    void SetValues(std::unique_ptr<CTarifValues> values);
    CTarifRuleList* GetRuleList() const { return m_pRules.get(); }
    void SetRuleList(std::unique_ptr<CTarifRuleList> rules);

    bool IsRegistrationRequired() const { return m_bRegistrationRequired; }
    void SetRegistrationRequired(bool required) { m_bRegistrationRequired = required; }
    bool IsRegistered() const { return m_bRegistered; }
    void SetRegistered(bool registered) { m_bRegistered = registered; }
    bool IsActive() const { return m_bActive; }
    void SetActive(bool active) { m_bActive = active; }
    bool GetSkipFirstPage() const { return m_bSkipFirstPage; }
    void SetSkipFirstPage(bool skip) { m_bSkipFirstPage = skip; }
    bool HasFreeMinutes() const { return m_bFreeMinutes; }
    void SetHasFreeMinutes(bool freeMinutes) { m_bFreeMinutes = freeMinutes; }
    bool CountsCalls() const { return m_bCountsCalls; }
    void SetCountsCalls(bool counts) { m_bCountsCalls = counts; }

    // Current tariff values, under the lock.
    float GetPrice() const { return Locked(m_current.price); }
    void SetPrice(float price) { SetLocked(m_current.price, price); }
    float GetBaseFee() const { return Locked(m_current.baseFee); }
    void SetBaseFee(float fee) { SetLocked(m_current.baseFee, fee); }
    int GetFreeMinutes() const { return Locked(m_current.freeMinutes); }
    void SetFreeMinutes(int minutes) { SetLocked(m_current.freeMinutes, minutes); }
    int GetTakt() const { return Locked(m_current.takt); }
    void SetTakt(int seconds) { SetLocked(m_current.takt, seconds); }
    float GetDialInFee() const { return Locked(m_current.dialInFee); }
    void SetDialInFee(float fee) { SetLocked(m_current.dialInFee, fee); }
    // Copies a set of values into the current ones at once, as
    // CTarifValues::ApplyNow describes.
    void ApplyValues(const CTarifValues& values, bool all);

    // Usage fields, copies of the provider's counter record.
    int GetResetDay() const { return m_nResetDay; }
    void SetResetDay(int day) { m_nResetDay = day; }
    double GetRegistrationDate() const { return m_dateRegistration; }
    void SetRegistrationDate(double date) { m_dateRegistration = date; }
    double GetPeriodDate() const { return m_datePeriod; }
    void SetPeriodDate(double date) { m_datePeriod = date; }
    int GetOnlineMinutes() const { return m_nOnlineMinutes; }
    void SetOnlineMinutes(int minutes) { m_nOnlineMinutes = minutes; }
    int GetCalls() const { return m_nCalls; }
    void SetCalls(int calls) { m_nCalls = calls; }
    int GetPeriodKind() const { return m_nPeriodKind; }
    void SetPeriodKind(int kind) { m_nPeriodKind = kind; }

    // Sets the current values for the moment: the base set, then every
    // matching rule in file order, a later one overriding an earlier one.
    void EvaluateNow(const CTarifMoment& moment);

    // Called on a ranked provider: 0 or more when `newProvider` goes before it.
    int CompareTarif(const CTarifProvider& newProvider) const;

    // What the ranking orders by, read at once under the lock.
    struct TarifKeys
    {
        float price = 0.0f;
        double period = 0.0;
        float dialInFee = 0.0f;
        int takt = 1;
        float baseFee = 0.0f;
        bool registered = false;
        bool registrationRequired = false;
        std::string name;
    };
    TarifKeys GetTarifKeys() const;
    // CompareTarif over two sets of keys: 0 or more when `added` goes before `listed`.
    static int CompareTarifKeys(const TarifKeys& listed, const TarifKeys& added);

  private:
    friend class CTarifListImage;

    // The texts, one after the other in m_texts.
    enum Text
    {
        kId,
        kName,
        kPhoneNumber,
        kUserName,
        kPassword,
        kInfo,
        kTexts
    };
    // where a text begins and ends in m_texts, read under the lock
    size_t TextBegin(Text text) const;
    size_t TextEnd(Text text) const;
    std::string GetText(Text text) const;
    void SetText(Text text, std::string_view value);

    template <typename T> T Locked(const T& field) const
    {
        std::lock_guard lock(m_lock);
        return field;
    }
    template <typename T> void SetLocked(T& field, T value)
    {
        std::lock_guard lock(m_lock);
        field = std::move(value);
    }

    // The six texts in one string, and where each but the last ends: a big
    // list holds thousands of records, and a string each took more room
    // than their texts.
    std::string m_texts;
    uint32_t m_textEnds[kTexts - 1] = {};
    mutable CSmallLock m_lock;
    std::unique_ptr<CTarifValues> m_pValues;
    std::unique_ptr<CTarifRuleList> m_pRules;
    CTarifValues::Current m_current;
    int m_nResetDay = 1;
    int m_nOnlineMinutes = 0;
    int m_nCalls = 0;
    int m_nPeriodKind = 0;
    bool m_bCountsCalls = false;
    bool m_bRegistrationRequired = false;
    bool m_bRegistered = false;
    bool m_bActive = true;
    bool m_bSkipFirstPage = false;
    bool m_bFreeMinutes = false;
    double m_dateRegistration = 0.0;
    double m_datePeriod = 0.0;
};
