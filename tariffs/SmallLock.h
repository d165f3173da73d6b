#pragma once
#include <atomic>

// A lock of one word for the records of a tariff list, which are many and
// rarely wanted by two threads at once: taking a free lock costs one atomic
// operation, and a thread that finds it taken sleeps until it is given back.
// Not recursive. Usable with std::lock_guard.
class CSmallLock
{
  public:
    void lock()
    {
        int state = kFree;
        if (m_state.compare_exchange_strong(state, kTaken, std::memory_order_acquire))
            return;
        // from now on the one who gives it back wakes a sleeper
        while (m_state.exchange(kWaitedFor, std::memory_order_acquire) != kFree)
            m_state.wait(kWaitedFor, std::memory_order_relaxed);
    }

    void unlock()
    {
        if (m_state.exchange(kFree, std::memory_order_release) == kWaitedFor)
            m_state.notify_one();
    }

  private:
    static constexpr int kFree = 0;
    static constexpr int kTaken = 1;
    static constexpr int kWaitedFor = 2; // taken, and another thread may sleep on it
    std::atomic<int> m_state{kFree};
};
