#include "tariffs/TarifRanking.h"

#include "tariffs/TarifProvider.h"

#include <algorithm>
#include <bit>
#include <cmath>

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

namespace
{
// Unsigned numbers in the order of the values: the sign bit turned over for
// positive values, every bit for negative ones. Zero has one form, as both
// zeros compare equal.
uint32_t InOrder(float value)
{
    const auto bits = std::bit_cast<uint32_t>(value == 0.0f ? 0.0f : value);
    return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}

uint64_t InOrder(double value)
{
    const auto bits = std::bit_cast<uint64_t>(value == 0.0 ? 0.0 : value);
    return bits & (uint64_t{1} << 63) ? ~bits : bits | (uint64_t{1} << 63);
}

bool AllNumbers(const CTarifProvider::TarifKeys& keys)
{
    return !std::isnan(keys.price) && !std::isnan(keys.period) && !std::isnan(keys.dialInFee) &&
           !std::isnan(keys.baseFee);
}

// The keys of order but the name, packed into words that compare in turn
// as those keys do, the first word first, and the key the words belong to.
struct PackedKeys
{
    static constexpr size_t kWords = 4;
    uint64_t words[kWords];
    uint32_t key;

    PackedKeys(const CTarifProvider::TarifKeys& keys, uint32_t of)
    {
        const uint64_t period = InOrder(keys.period);
        words[0] = uint64_t{InOrder(keys.price)} << 32 | period >> 32;
        words[1] = period << 32 | InOrder(keys.dialInFee);
        words[2] =
            uint64_t{static_cast<uint32_t>(keys.takt) ^ 0x80000000u} << 32 | InOrder(keys.baseFee);
        // registered first, then those without a registration duty
        words[3] = (keys.registered ? 0u : 2u) | (keys.registrationRequired ? 1u : 0u);
        key = of;
    }
};

// Sorts by the words and keeps the order of entries with equal words: one
// counting pass for each byte, the last word's lowest byte first; a byte
// that is the same in every entry takes no pass, so of a list that differs
// in a few keys only those few bytes are sorted by.
void SortByWords(std::vector<PackedKeys>& entries)
{
    uint64_t some[PackedKeys::kWords] = {}, every[PackedKeys::kWords];
    std::fill(std::begin(every), std::end(every), ~uint64_t{0});
    for (const PackedKeys& entry : entries)
        for (size_t w = 0; w < PackedKeys::kWords; ++w)
        {
            some[w] |= entry.words[w];
            every[w] &= entry.words[w];
        }
    std::vector<PackedKeys> other(entries.size(), entries.empty() ? PackedKeys({}, 0) : entries[0]);
    for (size_t w = PackedKeys::kWords; w-- > 0;)
        for (unsigned shift = 0; shift < 64; shift += 8)
        {
            if (((some[w] ^ every[w]) >> shift & 0xff) == 0)
                continue;
            size_t starts[257] = {};
            for (const PackedKeys& entry : entries)
                ++starts[(entry.words[w] >> shift & 0xff) + 1];
            for (size_t digit = 1; digit < 257; ++digit)
                starts[digit] += starts[digit - 1];
            for (const PackedKeys& entry : entries)
                other[starts[entry.words[w] >> shift & 0xff]++] = entry;
            entries.swap(other);
        }
}
} // namespace

bool CTarifRanking::SortByNumbers(KeyOrder& added, const std::vector<uint32_t>& namePlaces) const
{
    // Put by their places in the list by name, the providers stand by name
    // and, of equal names, the later inserted first, which is how the
    // ranking orders providers equal in every number, once the names show
    // that the places are right. A sort by the numbers that keeps that
    // order among equal ones is then the ranking's order.
    if (namePlaces.size() != added.size())
        return false;
    // no list by name of these providers
    if (std::find(namePlaces.begin(), namePlaces.end(), kNoPlace) != namePlaces.end())
        return false;
    constexpr uint32_t kFree = UINT32_MAX;
    KeyOrder byName;
    for (size_t i = 0; i < added.size(); ++i)
    {
        const uint32_t place = namePlaces[i];
        if (place >= 2 * added.size() + 1024) // places of a longer list
            return false;
        if (place >= byName.size())
            byName.resize(place + 1, kFree);
        if (byName[place] != kFree || !AllNumbers(m_keys[added[i]]))
            return false;
        byName[place] = added[i];
    }
    byName.erase(std::remove(byName.begin(), byName.end(), kFree), byName.end());
    for (size_t i = 1; i < byName.size(); ++i)
    {
        const int order = m_keys[byName[i - 1]].name.compare(m_keys[byName[i]].name);
        if (order > 0 || (order == 0 && byName[i - 1] < byName[i]))
            return false;
    }
    std::vector<PackedKeys> packed;
    packed.reserve(byName.size());
    for (uint32_t key : byName)
        packed.emplace_back(m_keys[key], key);
    SortByWords(packed);
    for (size_t i = 0; i < packed.size(); ++i)
        added[i] = packed[i].key;
    return true;
}

void CTarifRanking::Insert(const ProviderList& providers)
{
    for (CTarifProvider* provider : providers)
        Add(provider);
    InsertAdded();
}

void CTarifRanking::Add(CTarifProvider* provider, uint32_t namePlace)
{
    if (!provider)
        return;
    m_added.push_back(static_cast<uint32_t>(m_keys.size()));
    m_keys.push_back(provider->GetTarifKeys());
    m_inserted.push_back(provider);
    m_addedUsable.push_back(IsUsable(*provider));
    m_addedPlaces.push_back(namePlace);
}

void CTarifRanking::InsertAdded()
{
    // Sorted among themselves first: inserting one by one would move the
    // lists once per provider.
    KeyOrder added, usable;
    added.swap(m_added);
    if (!SortByNumbers(added, m_addedPlaces))
        std::sort(added.begin(), added.end(),
                  [this](uint32_t a, uint32_t b) { return Precedes(a, b); });
    const uint32_t first = added.empty() ? 0 : static_cast<uint32_t>(m_keys.size() - added.size());
    for (uint32_t key : added)
        if (m_addedUsable[key - first])
            usable.push_back(key);
    Merge(m_all, m_allKeys, added);
    Merge(m_usable, m_usableKeys, usable);
    m_addedUsable.clear();
    m_addedPlaces.clear();
}

void CTarifRanking::RemoveAll()
{
    m_added.clear();
    m_addedUsable.clear();
    m_addedPlaces.clear();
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
