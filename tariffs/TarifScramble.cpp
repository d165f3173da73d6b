/*
 * Turns tariff text into its stored form and back, both in place. Storing mixes each byte with the
 * plain byte before it; reading back needs those plain bytes again, so each recovered byte feeds
 * the next. Both directions begin from the same start value, and a descrambler carries its last
 * plain byte over to the next call.
 */
#include "tariffs/TarifScramble.h"

#include "platform/base/Files.h"

#include <bit>
#include <cstring>

namespace
{
constexpr unsigned char kChainStart = 0x5A;
} // namespace

void ScrambleTarif(std::string& data)
{
    unsigned char previous = kChainStart;
    for (char& c : data)
    {
        // Saved before it is overwritten, as the next byte needs the plain one: "AB" (0x41 0x42)
        // is stored as 0x1B 0x03.
        const unsigned char plain = static_cast<unsigned char>(c);
        c = static_cast<char>(plain ^ previous);
        previous = plain;
    }
}

CTarifDescrambler::CTarifDescrambler() : m_previous(kChainStart) {}

void CTarifDescrambler::Apply(char* data, size_t size)
{
    // Each plain byte is the XOR of every stored byte up to it and the start
    // value: a running XOR, taken eight bytes at a time.
    unsigned char previous = m_previous;
    size_t i = 0;
    // The left shifts below reach later bytes only in little-endian order; other machines use the
    // byte loop for everything.
    if constexpr (std::endian::native == std::endian::little)
    {
        for (; i + 8 <= size; i += 8)
        {
            uint64_t word = 0;
            std::memcpy(&word, data + i, 8);
            // Each shift doubles the reach, from 2 to 4 to 8 bytes, until every byte holds the XOR
            // of itself and those before it.
            word ^= word << 8;
            word ^= word << 16;
            word ^= word << 32;
            // The product puts the last plain byte of the previous word into all eight bytes.
            word ^= 0x0101010101010101ull * previous;
            std::memcpy(data + i, &word, 8);
            previous = static_cast<unsigned char>(word >> 56);
        }
    }
    for (; i < size; ++i)
    {
        previous = static_cast<unsigned char>(static_cast<unsigned char>(data[i]) ^ previous);
        data[i] = static_cast<char>(previous);
    }
    m_previous = previous;
}

void DescrambleTarif(std::string& data)
{
    CTarifDescrambler().Apply(data.data(), data.size());
}

bool ReadTarifFile(const std::string& path, std::string& plain)
{
    if (!platform::ReadWholeFile(platform::NativePath(path), plain, kMaxTarifFileBytes))
        return false;
    DescrambleTarif(plain);
    return true;
}
