#include "tariffs/TarifRanking.h"

#include "tariffs/TarifProvider.h"

#include <algorithm>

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

bool CTarifRanking::IsUsable(const CTarifProvider& provider)
{
    return !provider.IsRegistrationRequired() || provider.GetRegistrationDate() != 0.0;
}

void CTarifRanking::Insert(CTarifProvider* provider)
{
    if (!provider)
        return;
    const auto key = static_cast<uint32_t>(m_keys.size());
    m_keys.push_back(provider->GetTarifKeys());
    m_inserted.push_back(provider);
    InsertSorted(m_all, m_allKeys, provider, key);
    if (IsUsable(*provider))
        InsertSorted(m_usable, m_usableKeys, provider, key);
}

bool CTarifRanking::Precedes(uint32_t a, uint32_t b) const
{
    // a beats b, or they are equal and a was inserted later; CompareTarifKeys
    // turns its sign with its arguments, so which came first does not matter
    const int order = CTarifProvider::CompareTarifKeys(m_keys[b], m_keys[a]);
    return order != 0 ? order > 0 : a > b;
}

void CTarifRanking::Merge(ProviderList& list, KeyOrder& order, const KeyOrder& added) const
{
    KeyOrder merged(order.size() + added.size());
    std::merge(order.begin(), order.end(), added.begin(), added.end(), merged.begin(),
               [this](uint32_t a, uint32_t b) { return Precedes(a, b); });
    order.swap(merged);
    list.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        list[i] = m_inserted[order[i]];
}

void CTarifRanking::Insert(const ProviderList& providers)
{
    // Sorted among themselves first: inserting one by one would move the
    // lists once per provider.
    KeyOrder added, usable;
    for (CTarifProvider* provider : providers)
        if (provider)
        {
            added.push_back(static_cast<uint32_t>(m_keys.size()));
            m_keys.push_back(provider->GetTarifKeys());
            m_inserted.push_back(provider);
        }
    std::sort(added.begin(), added.end(),
              [this](uint32_t a, uint32_t b) { return Precedes(a, b); });
    for (uint32_t key : added)
        if (IsUsable(*m_inserted[key]))
            usable.push_back(key);
    Merge(m_all, m_allKeys, added);
    Merge(m_usable, m_usableKeys, usable);
}

void CTarifRanking::RemoveAll()
{
    m_all.clear();
    m_usable.clear();
    m_keys.clear();
    m_inserted.clear();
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
