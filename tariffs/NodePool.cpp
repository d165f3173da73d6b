#include "tariffs/NodePool.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TARIF_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARIF_POOL_OFF 1
#endif
#endif

namespace tarifpool
{
#ifdef TARIF_POOL_OFF
void* Allocate(size_t size)
{
    return ::operator new(size);
}

void Release(void* block, size_t) noexcept
{
    ::operator delete(block);
}

void Expect(size_t) {}

void Trim() {}
#else
namespace
{
constexpr size_t kGrain = 16;
constexpr size_t kClasses = 64; // blocks up to 1 KiB: a packed rule list
constexpr size_t kChunkBytes = 64 << 10;
// Chunks are cut from regions of this size, aligned to it, which the system
// may back with one large page each: a large list then takes a page fault
// per region instead of one per small page.
constexpr size_t kRegionBytes = 2 << 20;

struct FreeBlock
{
    FreeBlock* next;
};

size_t ClassOf(size_t size)
{
    return (size + kGrain - 1) / kGrain - 1;
}

// What threads share: the regions the chunks are cut from (never freed, so
// every block stays reachable) and the blocks of threads that have ended.
struct Shared
{
    std::mutex lock;
    std::vector<void*> regions;
    char* next = nullptr; // the rest of the newest region
    char* end = nullptr;
    FreeBlock* lists[kClasses] = {};
    // what Expect told, less what regions made since took
    bool expecting = false;
    size_t expected = 0;
};

// A new region, aligned to its size; nullptr when the system has no memory.
char* NewRegion(bool large)
{
    void* raw = ::mmap(nullptr, 2 * kRegionBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto at = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (at + kRegionBytes - 1) & ~(kRegionBytes - 1);
    if (aligned > at)
        ::munmap(raw, aligned - at);
    if (aligned + kRegionBytes < at + 2 * kRegionBytes)
        ::munmap(reinterpret_cast<void*>(aligned + kRegionBytes),
                 at + 2 * kRegionBytes - aligned - kRegionBytes);
    auto* region = reinterpret_cast<char*>(aligned);
    // only a hint: without large pages the region is backed page by page
    if (large)
        ::madvise(region, kRegionBytes, MADV_HUGEPAGE);
    return region;
}

// Called under the lock.
char* NewChunk(Shared& shared)
{
    if (shared.next == shared.end)
    {
        // past what was expected, regions take large pages again
        bool large = true;
        if (shared.expecting)
        {
            large = shared.expected >= kRegionBytes;
            shared.expected = large ? shared.expected - kRegionBytes : 0;
            shared.expecting = large;
        }
        char* region = NewRegion(large);
        if (!region)
            throw std::bad_alloc();
        shared.regions.push_back(region);
        shared.next = region;
        shared.end = region + kRegionBytes;
    }
    char* chunk = shared.next;
    shared.next += kChunkBytes;
    return chunk;
}

Shared& TheShared()
{
    // never destroyed: objects freed by static destructors still find it
    static Shared* shared = new Shared;
    return *shared;
}

void Push(FreeBlock*& list, void* block)
{
    auto* b = static_cast<FreeBlock*>(block);
    b->next = list;
    list = b;
}

// Fills an empty list from the blocks of ended threads, else from a new chunk.
void Refill(FreeBlock*& list, size_t cls)
{
    Shared& shared = TheShared();
    const std::lock_guard<std::mutex> guard(shared.lock);
    if (shared.lists[cls])
    {
        list = shared.lists[cls];
        shared.lists[cls] = nullptr;
        return;
    }
    const size_t size = (cls + 1) * kGrain;
    char* chunk = NewChunk(shared);
    for (size_t at = kChunkBytes / size * size; at >= size; at -= size)
        Push(list, chunk + at - size);
}

struct ThreadLists
{
    FreeBlock* lists[kClasses] = {};
    ~ThreadLists();
};

thread_local ThreadLists* t_lists = nullptr;
thread_local bool t_ended = false;

ThreadLists::~ThreadLists()
{
    Shared& shared = TheShared();
    const std::lock_guard<std::mutex> guard(shared.lock);
    for (size_t cls = 0; cls < kClasses; ++cls)
        while (FreeBlock* b = lists[cls])
        {
            lists[cls] = b->next;
            Push(shared.lists[cls], b);
        }
    t_lists = nullptr;
    t_ended = true;
}

// This thread's lists; none once the thread's objects are being destroyed.
ThreadLists* Lists()
{
    if (!t_lists && !t_ended)
    {
        thread_local ThreadLists lists;
        t_lists = &lists;
    }
    return t_lists;
}
} // namespace

void* Allocate(size_t size)
{
    if (size <= kClasses * kGrain)
    {
        const size_t cls = ClassOf(size);
        ThreadLists* own = Lists();
        if (own)
        {
            FreeBlock*& list = own->lists[cls];
            if (!list)
                Refill(list, cls);
            FreeBlock* b = list;
            list = b->next;
            // the next block is read on the next call: on its way by then
            __builtin_prefetch(list, 1);
            return b;
        }
        FreeBlock* list = nullptr;
        Refill(list, cls);
        void* block = list;
        list = list->next;
        // the rest goes back for other threads
        Shared& shared = TheShared();
        const std::lock_guard<std::mutex> guard(shared.lock);
        while (list)
        {
            FreeBlock* next = list->next;
            Push(shared.lists[cls], list);
            list = next;
        }
        return block;
    }
    return ::operator new(size);
}

void Release(void* block, size_t size) noexcept
{
    if (!block)
        return;
    if (size <= kClasses * kGrain)
    {
        const size_t cls = ClassOf(size);
        if (ThreadLists* own = Lists())
        {
            Push(own->lists[cls], block);
            return;
        }
        Shared& shared = TheShared();
        const std::lock_guard<std::mutex> guard(shared.lock);
        Push(shared.lists[cls], block);
        return;
    }
    ::operator delete(block);
}

void Expect(size_t bytes)
{
    Shared& shared = TheShared();
    const std::lock_guard<std::mutex> guard(shared.lock);
    // the newest region's rest takes the first of them
    const auto rest = static_cast<size_t>(shared.end - shared.next);
    shared.expecting = true;
    shared.expected = bytes > rest ? bytes - rest : 0;
}

void Trim()
{
    Shared& shared = TheShared();
    const std::lock_guard<std::mutex> guard(shared.lock);
    shared.expecting = false;
    // chunks are cut at multiples of their size, so the rest starts on a page
    if (shared.next && shared.next < shared.end)
        ::madvise(shared.next, static_cast<size_t>(shared.end - shared.next), MADV_DONTNEED);
}
#endif
} // namespace tarifpool
