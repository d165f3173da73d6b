#pragma once
#include <cstddef>

// Small blocks for the objects of a loaded tariff list (providers, rules,
// their values, the code of their conditions and the packed rule lists of a
// list read back from its image): a parsed list of 10,000 providers holds
// some 230,000 of them, made and freed together. Blocks come from big chunks and
// go back to a free list of their size, one per thread, so a load costs no
// allocator call per node and freeing a list costs no merging of heap
// chunks. The chunks are cut from regions that the system may back with
// large pages, and stay for the next load. Sanitizer builds take every block
// from the heap, so that a use after free is still seen.
namespace tarifpool
{
void* Allocate(size_t size);
void Release(void* block, size_t size) noexcept;
// Tells the pool that about `bytes` are taken next: the regions they fill
// whole may be backed by large pages, the one they only begin is backed page
// by page, as a large page costs its whole size even when barely used.
void Expect(size_t bytes);
// Ends what Expect told and gives the system back the pages of the newest
// region that no chunk was cut from yet: a list just loaded leaves the rest
// unused. Blocks cut from there later get fresh pages.
void Trim();

} // namespace tarifpool

// The operators of a class whose objects come from the pool; a class that
// derives from it uses them too, with its own size.
#define TARIF_POOLED_OBJECT                                                                        \
    static void* operator new(size_t size)                                                         \
    {                                                                                              \
        return tarifpool::Allocate(size);                                                          \
    }                                                                                              \
    static void operator delete(void* block, size_t size) noexcept                                 \
    {                                                                                              \
        tarifpool::Release(block, size);                                                           \
    }
