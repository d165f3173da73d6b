#include "tariffs/NodePool.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
struct Block
{
    void* at;
    size_t size;
    unsigned char mark;
};

// Fills a block with its mark; false when another owner wrote into it since.
bool Marked(const Block& b)
{
    const auto* bytes = static_cast<const unsigned char*>(b.at);
    for (size_t i = 0; i < b.size; ++i)
        if (bytes[i] != b.mark)
            return false;
    return true;
}

std::vector<Block> Take(size_t count, unsigned char mark)
{
    std::vector<Block> blocks;
    for (size_t i = 0; i < count; ++i)
    {
        const size_t size = 1 + (i * 37) % 160; // every size class and beyond it
        Block b{tarifpool::Allocate(size), size, mark};
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(b.at) % alignof(std::max_align_t));
        std::memset(b.at, mark, size);
        blocks.push_back(b);
    }
    return blocks;
}

void Give(const std::vector<Block>& blocks)
{
    for (const Block& b : blocks)
        tarifpool::Release(b.at, b.size);
}

TEST(NodePool, BlocksOfThreadsAtOnceNeverOverlap)
{
    std::vector<std::thread> threads;
    std::vector<int> broken(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [t, &broken]
            {
                for (int round = 0; round < 20; ++round)
                {
                    const auto blocks = Take(2000, static_cast<unsigned char>(t * 20 + round + 1));
                    for (const Block& b : blocks)
                        broken[t] += Marked(b) ? 0 : 1;
                    Give(blocks);
                }
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(std::vector<int>(4, 0), broken);
}

TEST(NodePool, BlocksFreedByAnotherOrAnEndedThreadAreUsedAgainWhole)
{
    // made here, freed by a thread that then ends, made again by another
    std::vector<Block> blocks = Take(5000, 0x11);
    std::thread([&blocks] { Give(blocks); }).join();
    std::vector<Block> again;
    std::thread([&again] { again = Take(5000, 0x22); }).join();
    std::vector<Block> here = Take(5000, 0x33);
    for (const Block& b : again)
        EXPECT_TRUE(Marked(b));
    for (const Block& b : here)
        EXPECT_TRUE(Marked(b));
    Give(again);
    Give(here);
}

#if !defined(__SANITIZE_ADDRESS__)
// Whether the page at the address is in memory.
bool Resident(uintptr_t page)
{
    unsigned char in = 0;
    EXPECT_EQ(0, ::mincore(reinterpret_cast<void*>(page), 4096, &in));
    return (in & 1) != 0;
}

TEST(NodePool, TrimGivesBackTheRestOfTheNewestRegionAndItsBlocksStillServe)
{
    constexpr uintptr_t kRegion = 2 << 20;
    // more than a region of one class: the last ones come from the newest chunk
    std::vector<Block> before;
    for (int i = 0; i < 2200; ++i)
    {
        before.push_back({tarifpool::Allocate(1000), 1000, 0x55});
        std::memset(before.back().at, 0x55, 1000);
    }
    const auto last = reinterpret_cast<uintptr_t>(before.back().at);
    const uintptr_t lastPage = (last & ~(kRegion - 1)) + kRegion - 4096;
    tarifpool::Trim();
    if (last + (64 << 10) <= lastPage) // an uncut page is left in the region
    {
        EXPECT_FALSE(Resident(lastPage));
    }
    // blocks handed out keep their bytes; new ones are cut from the rest
    std::vector<Block> after;
    for (int i = 0; i < 200; ++i)
    {
        after.push_back({tarifpool::Allocate(1000), 1000, 0x66});
        std::memset(after.back().at, 0x66, 1000);
    }
    for (const auto* blocks : {&before, &after})
        for (const Block& b : *blocks)
            EXPECT_TRUE(Marked(b));
    Give(before);
    Give(after);
}

TEST(NodePool, ARegionThatWhatIsExpectedOnlyBeginsTakesSmallPages)
{
    constexpr uintptr_t kRegion = 2 << 20;
    const auto regionOf = [](void* block)
    { return reinterpret_cast<uintptr_t>(block) & ~(kRegion - 1); };
    // nothing more than the newest region's rest is expected: the next
    // region is backed page by page, only where blocks are cut
    std::vector<Block> blocks{{tarifpool::Allocate(960), 960, 0x77}};
    const uintptr_t first = regionOf(blocks.back().at);
    tarifpool::Expect(0);
    while (regionOf(blocks.back().at) == first)
        blocks.push_back({tarifpool::Allocate(960), 960, 0x77});
    for (int i = 0; i < 10; ++i) // a few more, in the new region's first chunk
        blocks.push_back({tarifpool::Allocate(960), 960, 0x77});
    for (const Block& b : blocks)
        std::memset(b.at, b.mark, b.size);
    EXPECT_FALSE(Resident(regionOf(blocks.back().at) + kRegion - 4096));
    tarifpool::Trim();
    for (const Block& b : blocks)
        EXPECT_TRUE(Marked(b));
    Give(blocks);
}
#endif
} // namespace
