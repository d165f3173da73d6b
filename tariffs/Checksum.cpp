/*
 * Works out a 64-bit checksum with the steps of XXH64 for seed 0. Add mixes whole 32-byte stripes
 * into the four lanes and holds the rest in m_pending; Value folds lanes, total length and rest
 * together. Value changes no state, so more bytes can be added after it.
 */
#include "tariffs/Checksum.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5ull;

// Copied because the address need not be aligned; the bytes count in the machine's own order.
uint64_t Word(const unsigned char* at)
{
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

uint64_t Round(uint64_t lane, uint64_t word)
{
    return std::rotl(lane + word * kPrime2, 31) * kPrime1;
}
} // namespace

void CChecksum::AddStripe(const unsigned char* stripe)
{
    for (int lane = 0; lane < 4; ++lane)
        m_lanes[lane] = Round(m_lanes[lane], Word(stripe + 8 * lane));
}

void CChecksum::Add(const void* data, size_t size)
{
    const auto* at = static_cast<const unsigned char*>(data);
    m_total += size;
    // With 20 bytes pending and 50 new ones, 12 complete the stripe, 32 are mixed in directly and
    // 6 wait for the next call.
    if (m_pendingSize != 0)
    {
        const size_t take = std::min(size, kStripe - m_pendingSize);
        std::memcpy(m_pending + m_pendingSize, at, take);
        m_pendingSize += take;
        at += take;
        size -= take;
        if (m_pendingSize < kStripe)
            return;
        AddStripe(m_pending);
    }
    for (; size >= kStripe; at += kStripe, size -= kStripe)
        AddStripe(at);
    if (size != 0)
        std::memcpy(m_pending, at, size);
    m_pendingSize = size;
}

uint64_t CChecksum::Value() const
{
    uint64_t h;
    // Below 32 bytes no stripe has reached the lanes, so they are left out.
    if (m_total >= kStripe)
    {
        h = std::rotl(m_lanes[0], 1) + std::rotl(m_lanes[1], 7) + std::rotl(m_lanes[2], 12) +
            std::rotl(m_lanes[3], 18);
        for (uint64_t lane : m_lanes)
            h = (h ^ Round(0, lane)) * kPrime1 + kPrime4;
    }
    else
        h = kPrime5;
    h += m_total;
    const unsigned char* at = m_pending;
    size_t left = m_pendingSize;
    // At most 31 bytes are left: three words of 8, one of 4 and three single bytes.
    for (; left >= 8; at += 8, left -= 8)
        h = std::rotl(h ^ Round(0, Word(at)), 27) * kPrime1 + kPrime4;
    if (left >= 4)
    {
        uint32_t word;
        std::memcpy(&word, at, sizeof word);
        h = std::rotl(h ^ (uint64_t{word} * kPrime1), 23) * kPrime2 + kPrime3;
        at += 4;
        left -= 4;
    }
    for (; left != 0; ++at, --left)
        h = std::rotl(h ^ (*at * kPrime5), 11) * kPrime1;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    return h ^ (h >> 32);
}
