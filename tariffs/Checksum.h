#pragma once
#include <cstddef>
#include <cstdint>

// A 64-bit checksum of bytes taken in pieces of any size: four lanes of 8-byte
// words, each multiplied and rotated, so a change of any bit changes the
// result and memory, not the arithmetic, bounds its speed. For a file this
// program wrote itself, to see that it is whole; no guard against a writer
// who means harm.
class CChecksum
{
  public:
    void Add(const void* data, size_t size);
    // of every byte added so far
    uint64_t Value() const;

  private:
    static constexpr size_t kStripe = 32;
    void AddStripe(const unsigned char* stripe);

    uint64_t m_lanes[4] = {0x60EA27EEADC0B5D6ull, 0xC2B2AE3D27D4EB4Full, 0, 0x61C8864E7A143579ull};
    unsigned char m_pending[kStripe] = {};
    size_t m_pendingSize = 0;
    uint64_t m_total = 0;
};
