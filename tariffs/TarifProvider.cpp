/*
 * Keeps one tariff's texts and current values behind a lock and yields the keys it is ranked by.
 * Text setters end in SetText, which rebuilds the packed string and shifts the stored ends.
 * EvaluateNow writes the base values and lets the rules override them; GetTarifKeys then copies
 * the result for CompareTarif, so evaluation has to come before ranking.
 */
#include "tariffs/TarifProvider.h"

#include "tariffs/FixUmlauts.h"
#include "tariffs/TarifRuleList.h"
#include "tariffs/TarifValues.h"

#include <algorithm>
#include <cstdint>

namespace
{
std::string Fixed(std::string text)
{
    FixUmlauts(text);
    return text;
}
} // namespace

// Defaulted here, where CTarifRuleList is a complete type: unique_ptr needs that to delete it, and
// the header only declares the class.
CTarifProvider::CTarifProvider() = default;
CTarifProvider::~CTarifProvider() = default;

size_t CTarifProvider::TextBegin(Text text) const
{
    return text == kId ? 0 : m_textEnds[text - 1];
}

size_t CTarifProvider::TextEnd(Text text) const
{
    return text == kInfo ? m_texts.size() : m_textEnds[text];
}

std::string CTarifProvider::GetText(Text text) const
{
    std::lock_guard lock(m_lock);
    return m_texts.substr(TextBegin(text), TextEnd(text) - TextBegin(text));
}

// With id "ab" and name "cde" the ends are 2, 5, 5, 5, 5; setting the id to "wxyz" makes a string
// of 7 and ends 4, 7, 7, 7, 7.
void CTarifProvider::SetText(Text text, std::string_view value)
{
    std::lock_guard lock(m_lock);
    const size_t begin = TextBegin(text);
    const size_t end = TextEnd(text);
    const size_t others = m_texts.size() - (end - begin);
    // the places are 32 bits: far more than the bound of a tariff file
    value = value.substr(0, std::min<size_t>(value.size(), UINT32_MAX - others));
    // a string of just that size, since the records stay as they are long
    std::string texts(others + value.size(), '\0');
    m_texts.copy(texts.data(), begin);
    value.copy(texts.data() + begin, value.size());
    m_texts.copy(texts.data() + begin + value.size(), m_texts.size() - end, end);
    m_texts.swap(texts);
    // Ends from this text on move by the change in length. None is below `end`, so the unsigned
    // subtraction can't wrap; for kInfo the loop doesn't run.
    for (int later = text; later < kTexts - 1; ++later)
        m_textEnds[later] = static_cast<uint32_t>(m_textEnds[later] - (end - begin) + value.size());
}

void CTarifProvider::SetId(const std::string& id)
{
    SetText(kId, Fixed(id));
}

void CTarifProvider::SetName(const std::string& name)
{
    SetText(kName, Fixed(name));
}

void CTarifProvider::SetUserName(const std::string& name)
{
    SetText(kUserName, Fixed(name));
}

void CTarifProvider::SetPassword(const std::string& password)
{
    SetText(kPassword, Fixed(password));
}

void CTarifProvider::AppendInfo(const std::string& text)
{
    std::string info = GetInfo();
    if (!info.empty())
        info += '\n';
    info += Fixed(text);
    SetText(kInfo, info);
}

void CTarifProvider::SetValues(std::unique_ptr<CTarifValues> values)
{
    m_pValues = std::move(values);
}

void CTarifProvider::SetRuleList(std::unique_ptr<CTarifRuleList> rules)
{
    m_pRules = std::move(rules);
}

void CTarifProvider::ApplyValues(const CTarifValues& values, bool all)
{
    std::lock_guard lock(m_lock);
    values.ApplyTo(m_current, all);
}

void CTarifProvider::EvaluateNow(const CTarifMoment& moment)
{
    // One lock around the whole evaluation, so no reader sees the base set
    // applied without the rules; the conditions read only fields outside it.
    std::lock_guard lock(m_lock);
    // Without a base set the previous current values stay, and the rules apply over them.
    if (m_pValues)
        m_pValues->ApplyTo(m_current, true);
    if (m_pRules)
        m_pRules->ApplyNow(*this, moment, m_current);
}

int CTarifProvider::CompareTarif(const CTarifProvider& newProvider) const
{
    // Each record is copied under its own lock, one after the other, so the two locks are never
    // held together.
    return CompareTarifKeys(GetTarifKeys(), newProvider.GetTarifKeys());
}

CTarifProvider::TarifKeys CTarifProvider::GetTarifKeys() const
{
    std::lock_guard lock(m_lock);
    TarifKeys keys;
    // Cut out directly, because GetName would take the lock already held here.
    keys.name = m_texts.substr(TextBegin(kName), TextEnd(kName) - TextBegin(kName));
    keys.price = m_current.price;
    keys.period = m_datePeriod;
    keys.dialInFee = m_current.dialInFee;
    keys.takt = m_current.takt;
    keys.baseFee = m_current.baseFee;
    keys.registered = m_bRegistered;
    keys.registrationRequired = m_bRegistrationRequired;
    return keys;
}

// Each test must turn its sign when the arguments are swapped, since the ranking's Precedes counts
// on it. Listed at 1.5 and added at 1.2 gives 1.
int CTarifProvider::CompareTarifKeys(const TarifKeys& listed, const TarifKeys& added)
{
    // cheapest first; then the earlier accounting period (none counts as
    // earliest), lower dial-in fee, shorter interval, lower base fee,
    // registered, without registration duty, and last the name
    if (added.price != listed.price)
        return added.price < listed.price ? 1 : -1;
    if (listed.period != added.period)
        return listed.period < added.period ? -1 : 1;
    if (added.dialInFee != listed.dialInFee)
        return added.dialInFee < listed.dialInFee ? 1 : -1;
    if (added.takt != listed.takt)
        return added.takt < listed.takt ? 1 : -1;
    if (added.baseFee != listed.baseFee)
        return added.baseFee < listed.baseFee ? 1 : -1;
    if (listed.registered != added.registered)
        return listed.registered ? -1 : 1;
    if (listed.registrationRequired != added.registrationRequired)
        return listed.registrationRequired ? 1 : -1;
    // Listed "B" against added "A" is positive, so A goes first.
    return listed.name.compare(added.name);
}
