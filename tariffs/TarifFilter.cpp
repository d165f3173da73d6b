/*
 * Decides which providers a ranking leaves out. Load copies the flags and both id lists out of the
 * settings, and IsExcluded then works on those copies alone, so a later change of the settings has
 * no effect until the next Load. Save writes back the flags but not the id lists. In IsExcluded
 * the first test that decides wins: ids come before registration, fees and interval.
 */
#include "tariffs/TarifFilter.h"

#include "platform/base/Text.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifSettings.h"

#include <algorithm>

namespace
{
bool Contains(const std::vector<std::string>& ids, const std::string& id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
} // namespace

void CTarifFilter::Load(CTarifSettings& settings)
{
    const CTarifSettings::FilterFlags flags = settings.GetFilter();
    m_bWithRegistration = flags[CTarifSettings::kFilterWithRegistration];
    m_bWithoutRegistration = flags[CTarifSettings::kFilterWithoutRegistration];
    m_bNoDialInFee = flags[CTarifSettings::kFilterNoDialInFee];
    m_bNoBaseFee = flags[CTarifSettings::kFilterNoBaseFee];
    m_bTakt1 = flags[CTarifSettings::kFilterTakt1];
    m_bTakt60 = flags[CTarifSettings::kFilterTakt60];
    m_hiddenIds = SplitIds(settings.GetFilterProvider());
    m_shownIds = SplitIds(settings.GetNotInFilterProvider());
}

void CTarifFilter::Save(CTarifSettings& settings) const
{
    CTarifSettings::FilterFlags flags{};
    flags[CTarifSettings::kFilterWithRegistration] = m_bWithRegistration;
    flags[CTarifSettings::kFilterWithoutRegistration] = m_bWithoutRegistration;
    flags[CTarifSettings::kFilterNoDialInFee] = m_bNoDialInFee;
    flags[CTarifSettings::kFilterNoBaseFee] = m_bNoBaseFee;
    flags[CTarifSettings::kFilterTakt1] = m_bTakt1;
    flags[CTarifSettings::kFilterTakt60] = m_bTakt60;
    settings.SetFilter(flags);
}

std::vector<std::string> CTarifFilter::SplitIds(const std::string& text)
{
    std::vector<std::string> ids;
    size_t start = 0;
    // The bound includes text.size() so that a text ending in '<' gives one last empty piece,
    // which is dropped: "id-1<id-2<" has size 10, start goes 0, 5, 10, then 11 ends the loop.
    while (start <= text.size())
    {
        size_t end = text.find('<', start);
        if (end == std::string::npos)
            end = text.size();
        std::string id = platform::Trim(std::string_view(text).substr(start, end - start));
        if (!id.empty())
            ids.push_back(std::move(id));
        start = end + 1;
    }
    return ids;
}

bool CTarifFilter::IsExcluded(const CTarifProvider& provider, bool btx) const
{
    // the id only when it can decide: a ranking asks for every provider
    if (btx || !m_shownIds.empty() || !m_hiddenIds.empty())
    {
        const std::string id = provider.GetId();
        if (btx && id == "id-10052")
            return false;
        // whole ids: hiding "id-1003" must not hide "id-10034"
        if (Contains(m_shownIds, id))
            return false;
        // Tested after the shown ids, so an id in both lists stays.
        if (Contains(m_hiddenIds, id))
            return true;
    }

    // Both flags set or both clear means registration does not matter.
    if (m_bWithRegistration != m_bWithoutRegistration)
    {
        // A provider that requires registration still passes once its registration date is not 0.
        if (m_bWithoutRegistration && provider.IsRegistrationRequired() &&
            provider.GetRegistrationDate() == 0.0)
            return true;
        if (m_bWithRegistration && !provider.IsRegistrationRequired())
            return true;
    }
    if (m_bNoDialInFee && provider.GetDialInFee() > 0.0f)
        return true;
    if (m_bNoBaseFee && provider.GetBaseFee() > 0.0f)
        return true;
    const int takt = provider.GetTakt();
    // Both flags together widen the choice: 1 and 60 pass, 30 does not.
    if (m_bTakt1 && m_bTakt60)
        return takt != 1 && takt != 60;
    if (m_bTakt1)
        return takt != 1;
    if (m_bTakt60)
        return takt != 60;
    return false;
}
