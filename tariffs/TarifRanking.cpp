#include "tariffs/TarifRanking.h"

#include "tariffs/TarifProvider.h"

void CTarifRanking::InsertSorted(ProviderList& list, CTarifProvider* provider)
{
    // before the first listed provider that does not beat the new one, so of
    // two equal providers the later one stands first
    auto it = list.begin();
    while (it != list.end() && (*it)->CompareTarif(*provider) < 0)
        ++it;
    list.insert(it, provider);
}

void CTarifRanking::Insert(CTarifProvider* provider)
{
    if (!provider)
        return;
    InsertSorted(m_all, provider);
    if (provider->IsRegistrationRequired() && provider->GetRegistrationDate() == 0.0)
        return;
    InsertSorted(m_usable, provider);
}

void CTarifRanking::RemoveAll()
{
    m_all.clear();
    m_usable.clear();
}

int CTarifRanking::FindUsablePosition(const CTarifProvider& provider) const
{
    const std::string id = provider.GetId();
    for (size_t i = 0; i < m_usable.size(); ++i)
        if (m_usable[i]->GetId() == id)
            return static_cast<int>(i);
    return -1;
}
