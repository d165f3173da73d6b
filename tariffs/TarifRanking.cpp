#include "tariffs/TarifRanking.h"

#include "tariffs/TarifProvider.h"

void CTarifRanking::InsertSorted(ProviderList& list, KeyOrder& order, CTarifProvider* provider,
                                 uint32_t key) const
{
    // Before the first listed provider that does not beat the new one, so of
    // two equal providers the later one stands first. The providers that beat
    // it are the front of the list, which is in that order, so the place is
    // found by halving.
    const CTarifProvider::TarifKeys& added = m_keys[key];
    size_t low = 0;
    size_t high = list.size();
    while (low < high)
    {
        const size_t middle = low + (high - low) / 2;
        if (CTarifProvider::CompareTarifKeys(m_keys[order[middle]], added) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    list.insert(list.begin() + static_cast<ptrdiff_t>(low), provider);
    order.insert(order.begin() + static_cast<ptrdiff_t>(low), key);
}

void CTarifRanking::Insert(CTarifProvider* provider)
{
    if (!provider)
        return;
    const auto key = static_cast<uint32_t>(m_keys.size());
    m_keys.push_back(provider->GetTarifKeys());
    InsertSorted(m_all, m_allKeys, provider, key);
    if (provider->IsRegistrationRequired() && provider->GetRegistrationDate() == 0.0)
        return;
    InsertSorted(m_usable, m_usableKeys, provider, key);
}

void CTarifRanking::RemoveAll()
{
    m_all.clear();
    m_usable.clear();
    m_keys.clear();
    m_allKeys.clear();
    m_usableKeys.clear();
}

int CTarifRanking::FindUsablePosition(const CTarifProvider& provider) const
{
    const std::string id = provider.GetId();
    for (size_t i = 0; i < m_usable.size(); ++i)
        if (m_usable[i]->GetId() == id)
            return static_cast<int>(i);
    return -1;
}
