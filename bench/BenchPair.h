#pragma once
// The two sides of a goal timed in turns within one run: each repetition
// times both, which one goes first alternating, so the load of other
// programs on the machine falls on both alike. The time is CPU time, which
// that load disturbs far less than the clock on the wall. Reported are the
// medians of both sides and of the ratio of each repetition, with the
// range of those ratios.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bench
{
inline double CpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// CPU time of the calling thread.
inline double ThreadCpuMs()
{
    return CpuMs(CLOCK_THREAD_CPUTIME_ID);
}

// CPU time of the whole process since it was started.
inline double ProcessCpuMs()
{
    return CpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

class Pair
{
  public:
    // One repetition: both callables, each timed in the thread's CPU time.
    template <class Ours, class Base> void Repeat(const Ours& ours, const Base& base)
    {
        double oursMs = 0, baseMs = 0;
        const auto time = [](const auto& side)
        {
            const double start = ThreadCpuMs();
            side();
            return ThreadCpuMs() - start;
        };
        if (m_ours.size() % 2 == 0)
        {
            oursMs = time(ours);
            baseMs = time(base);
        }
        else
        {
            baseMs = time(base);
            oursMs = time(ours);
        }
        Add(oursMs, baseMs);
    }

    // A repetition timed by the caller.
    void Add(double oursMs, double baseMs)
    {
        m_ours.push_back(oursMs);
        m_base.push_back(baseMs);
        m_ratios.push_back(baseMs > 0 ? oursMs / baseMs : 0);
    }

    bool OursFirst() const { return m_ours.size() % 2 == 0; }

    // Counters `ours_ms`, `base_ms` (in the unit given), `ratio`,
    // `ratio_min` and `ratio_max`, each name after the prefix.
    void Report(benchmark::State& state, const std::string& prefix = "",
                const std::string& unit = "ms") const
    {
        if (m_ratios.empty())
            return;
        state.counters[prefix + "ours_" + unit] = Median(m_ours);
        state.counters[prefix + "base_" + unit] = Median(m_base);
        state.counters[prefix + "ratio"] = Median(m_ratios);
        state.counters[prefix + "ratio_min"] = *std::min_element(m_ratios.begin(), m_ratios.end());
        state.counters[prefix + "ratio_max"] = *std::max_element(m_ratios.begin(), m_ratios.end());
    }

  private:
    std::vector<double> m_ours;
    std::vector<double> m_base;
    std::vector<double> m_ratios;
};
} // namespace bench
