#include "tariffs/TarifRanking.h"

#include "tariffs/TarifProvider.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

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

    PackedKeys() = default;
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

// The first sixteen bytes of a name, in words that compare as the bytes do:
// names whose starts differ compare as their starts.
struct NameStart
{
    uint64_t words[2] = {};

    NameStart() = default;
    explicit NameStart(std::string_view name)
    {
        char bytes[16] = {};
        std::memcpy(bytes, name.data(), std::min(name.size(), sizeof bytes));
        for (size_t w = 0; w < 2; ++w)
        {
            std::memcpy(&words[w], bytes + 8 * w, sizeof words[w]);
            if constexpr (std::endian::native == std::endian::little)
                words[w] = __builtin_bswap64(words[w]);
        }
    }
    // <0, >0 when the names differ so; 0 when only their whole texts tell
    int Compare(const NameStart& other) const
    {
        for (size_t w = 0; w < 2; ++w)
            if (words[w] != other.words[w])
                return words[w] < other.words[w] ? -1 : 1;
        return 0;
    }
};

// A byte of the packed keys: its word and its shift there.
struct KeyByte
{
    uint8_t word;
    uint8_t shift;
};

// An entry of the sort: the bytes of the packed keys that differ between
// providers, gathered into as few words as they fill, and the provider's
// index among those sorted. Few keys differ in a list, so few words are
// moved by each pass.
template <size_t K> struct SortEntry
{
    uint64_t words[K];
    uint32_t index;
};

// Sorts by a byte of each entry, keeping the order of entries with the
// same byte: one counting pass.
template <class Entry, class ByteOf>
void SortByByte(std::vector<Entry>& entries, std::vector<Entry>& other, const ByteOf& byteOf)
{
    size_t starts[257] = {};
    for (const Entry& entry : entries)
        ++starts[byteOf(entry) + 1];
    for (size_t digit = 1; digit < 257; ++digit)
        starts[digit] += starts[digit - 1];
    other.resize(entries.size());
    for (const Entry& entry : entries)
        other[starts[byteOf(entry)]++] = entry;
    entries.swap(other);
}
// SortByNumbers with the differing bytes of the keys in K words; `starts`:
// the start of each added provider's name; `sorted`: room for the result.
template <size_t K>
bool SortByBytes(std::vector<uint32_t>& added, const std::vector<uint32_t>& namePlaces,
                 uint32_t places, const KeyByte* differ, size_t count,
                 const std::vector<CTarifProvider::TarifKeys>& keys,
                 const std::vector<PackedKeys>& packed, const std::vector<NameStart>& starts,
                 std::vector<SortEntry<K>> (&buffers)[2], std::vector<uint32_t>& sorted)
{
    std::vector<SortEntry<K>>& entries = buffers[0];
    entries.resize(added.size());
    for (size_t i = 0; i < added.size(); ++i)
    {
        SortEntry<K>& entry = entries[i];
        std::fill(std::begin(entry.words), std::end(entry.words), 0);
        for (size_t b = 0; b < count; ++b)
            entry.words[b / 8] |= (packed[i].words[differ[b].word] >> differ[b].shift & 0xff)
                                  << (56 - 8 * (b % 8));
        entry.index = static_cast<uint32_t>(i);
    }
    // by the places, their lowest byte first, then by the numbers
    for (unsigned shift = 0; shift < 32 && places >> shift != 0; shift += 8)
        SortByByte(entries, buffers[1],
                   [&namePlaces, shift](const SortEntry<K>& entry)
                   { return namePlaces[entry.index] >> shift & 0xff; });
    for (size_t b = count; b-- > 0;)
        SortByByte(entries, buffers[1],
                   [b](const SortEntry<K>& entry)
                   { return entry.words[b / 8] >> (56 - 8 * (b % 8)) & 0xff; });
    // providers equal in every number must stand as their names say
    for (size_t i = 1; i < entries.size(); ++i)
    {
        if (!std::equal(std::begin(entries[i - 1].words), std::end(entries[i - 1].words),
                        std::begin(entries[i].words)))
            continue;
        const uint32_t first = entries[i - 1].index, second = entries[i].index;
        const int start = starts[first].Compare(starts[second]);
        if (start < 0)
            continue;
        const uint32_t before = added[first], after = added[second];
        const int order = start > 0 ? 1 : keys[before].name.compare(keys[after].name);
        if (order > 0 || (order == 0 && before < after))
            return false;
    }
    sorted.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        sorted[i] = added[entries[i].index];
    added.swap(sorted);
    return true;
}

} // namespace

struct CTarifRanking::Scratch
{
    std::vector<PackedKeys> packed;
    std::vector<NameStart> starts;
    std::vector<SortEntry<1>> one[2];
    std::vector<SortEntry<2>> two[2];
    std::vector<SortEntry<3>> three[2];
    std::vector<SortEntry<4>> four[2];
    KeyOrder merged;
};

CTarifRanking::CTarifRanking() : m_scratch(std::make_unique<Scratch>()) {}
CTarifRanking::~CTarifRanking() = default;

void CTarifRanking::Merge(ProviderList& list, KeyOrder& order, const KeyOrder& added) const
{
    KeyOrder& merged = m_scratch->merged;
    merged.resize(order.size() + added.size());
    std::merge(order.begin(), order.end(), added.begin(), added.end(), merged.begin(),
               [this](uint32_t a, uint32_t b) { return Precedes(a, b); });
    order.swap(merged);
    list.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        list[i] = m_inserted[order[i]];
}

bool CTarifRanking::SortByNumbers(KeyOrder& added, const std::vector<uint32_t>& namePlaces) const
{
    // Sorted by their places in the list by name first, the providers stand
    // by name and, of equal names, the later inserted first, which is how
    // the ranking orders providers equal in every number, where the names
    // show that the places are right. A sort by the numbers that keeps that
    // order among equal ones is then the ranking's order. Both sorts are
    // counting passes, a byte at a time, over the providers in the order
    // they were added.
    if (namePlaces.size() != added.size())
        return false;
    uint64_t some[PackedKeys::kWords] = {}, every[PackedKeys::kWords];
    std::fill(std::begin(every), std::end(every), ~uint64_t{0});
    uint32_t places = 0;
    std::vector<NameStart>& starts = m_scratch->starts;
    std::vector<PackedKeys>& packed = m_scratch->packed;
    starts.resize(added.size());
    packed.resize(added.size());
    for (size_t i = 0; i < added.size(); ++i)
    {
        const CTarifProvider::TarifKeys& keys = m_keys[added[i]];
        // no list by name of these providers, or places of a longer list
        if (namePlaces[i] >= 2 * added.size() + 1024 || !AllNumbers(keys))
            return false;
        places |= namePlaces[i];
        packed[i] = PackedKeys(keys, added[i]);
        for (size_t w = 0; w < PackedKeys::kWords; ++w)
        {
            some[w] |= packed[i].words[w];
            every[w] &= packed[i].words[w];
        }
        starts[i] = NameStart(keys.name);
    }
    // the bytes that differ, the first word's highest first
    KeyByte differ[8 * PackedKeys::kWords];
    size_t count = 0;
    for (uint8_t w = 0; w < PackedKeys::kWords; ++w)
        for (int shift = 56; shift >= 0; shift -= 8)
            if (((some[w] ^ every[w]) >> shift & 0xff) != 0)
                differ[count++] = {w, static_cast<uint8_t>(shift)};
    Scratch& room = *m_scratch;
    const auto sort = [&](auto& buffers)
    {
        return SortByBytes(added, namePlaces, places, differ, count, m_keys, packed, starts,
                           buffers, room.merged);
    };
    switch ((count + 7) / 8)
    {
    case 0:
    case 1:
        return sort(room.one);
    case 2:
        return sort(room.two);
    case 3:
        return sort(room.three);
    default:
        return sort(room.four);
    }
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

void CTarifRanking::ReserveAdded(size_t count)
{
    m_keys.reserve(m_keys.size() + count);
    m_inserted.reserve(m_inserted.size() + count);
    m_added.reserve(m_added.size() + count);
    m_addedUsable.reserve(m_addedUsable.size() + count);
    m_addedPlaces.reserve(m_addedPlaces.size() + count);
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
