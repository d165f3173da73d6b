/*
 * Tests that a checksum does not depend on how its input is cut into pieces, and that small
 * changes to the input give another value. SumOf adds the bytes in one call as the reference, and
 * Bytes builds the same test data on each run.
 */
#include "tariffs/Checksum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace
{
uint64_t SumOf(const std::string& bytes)
{
    CChecksum sum;
    sum.Add(bytes.data(), bytes.size());
    return sum.Value();
}

std::string Bytes(size_t size)
{
    std::string bytes(size, '\0');
    // 131 is odd, so the pattern repeats only after 256 bytes and neighbouring bytes differ.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 131 + 7);
    return bytes;
}

TEST(Checksum, PiecesOfAnySizeGiveTheSumOfTheWhole)
{
    // below, at and past a stripe, and long enough for every tail
    for (size_t size : {0u, 1u, 7u, 31u, 32u, 33u, 100u, 1000u})
    {
        const std::string bytes = Bytes(size);
        const uint64_t whole = SumOf(bytes);
        for (size_t piece : {1u, 3u, 8u, 31u, 32u, 45u})
        {
            // 100 bytes in pieces of 45 go in as 45, 45 and 10. For size 0 nothing is added, which
            // must equal adding zero bytes.
            CChecksum sum;
            for (size_t at = 0; at < size; at += piece)
                sum.Add(bytes.data() + at, std::min(piece, size - at));
            EXPECT_EQ(whole, sum.Value()) << size << " in pieces of " << piece;
        }
    }
}

TEST(Checksum, EveryBitFlippedAndEveryLengthGivesAnotherSum)
{
    const std::string bytes = Bytes(77);
    // The set keeps every sum so far, so each insert compares a new one with all before it, across
    // the three parts of the test.
    std::set<uint64_t> seen{SumOf(bytes)};
    for (size_t at = 0; at < bytes.size(); ++at)
        for (int bit = 0; bit < 8; ++bit)
        {
            std::string changed = bytes;
            changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
            EXPECT_TRUE(seen.insert(SumOf(changed)).second) << at << "." << bit;
        }
    // zero bytes count: a longer run of them is another payload
    for (size_t size = 0; size < 70; ++size)
        EXPECT_TRUE(seen.insert(SumOf(std::string(size, '\0'))).second) << size;
    // two words swapped between lanes
    std::string swapped = bytes;
    // Exchanges bytes 0 to 7 with bytes 8 to 15, so the content is the same and only its order
    // differs.
    std::swap_ranges(swapped.begin(), swapped.begin() + 8, swapped.begin() + 8);
    EXPECT_TRUE(seen.insert(SumOf(swapped)).second);
}
} // namespace
