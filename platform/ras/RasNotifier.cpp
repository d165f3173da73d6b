#include "platform/ras/RasNotifier.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace platform
{
namespace
{
// While a dial hangs in a state, how often it looks for a hang-up from elsewhere.
constexpr uint64_t kPollMs = 50;

struct Job
{
    std::mutex mutex;
    std::condition_variable wake;
    bool cancelled = false;
    RasConnectionRecord dial;
    DvRasDialNotify notify = nullptr;
    void* context = nullptr;
};

struct Registry
{
    std::mutex mutex;
    std::map<DvRasConn, std::shared_ptr<Job>> jobs;
};

Registry& Jobs()
{
    // Never destroyed: notice threads may still run while the process exits.
    static Registry* registry = new Registry;
    return *registry;
}

// Waits until the monotonic time dueMs; false when cancelled meanwhile.
bool WaitUntil(Job& job, uint64_t dueMs)
{
    std::unique_lock<std::mutex> lock(job.mutex);
    for (;;)
    {
        if (job.cancelled)
            return false;
        const uint64_t now = RasNowMs();
        if (now >= dueMs)
            return true;
        job.wake.wait_for(lock, std::chrono::milliseconds(dueMs - now));
    }
}

bool Deliver(Job& job, uint32_t state, uint32_t error)
{
    {
        std::lock_guard<std::mutex> lock(job.mutex);
        if (job.cancelled)
            return false;
    }
    job.notify(job.context, job.dial.handle, state, error);
    return true;
}

// False when the line was hung up or dropped from elsewhere, with the error
// to report. The scenario's own course is reported in full even when this
// thread runs late, so the dialler always sees every state.
bool StillDialling(const Job& job, uint32_t& error)
{
    RasStateStore store(RasStateStore::Mode::Read);
    if (!store.Ok() || store.LoadError())
        return true;
    const RasConnectionRecord* c = store.View().FindConnection(job.dial.handle);
    if (c && c->hangUpMs == 0 && c->dropMs == 0)
        return true;
    error = c && c->hangUpMs == 0 ? 629 : 631;
    return false;
}

void Run(std::shared_ptr<Job> job)
{
    const RasScenario& sc = job->dial.scenario;
    const int finalIndex = sc.FinalIndex();
    uint32_t endError = 0;
    for (int i = 0; i <= finalIndex; ++i)
    {
        if (!WaitUntil(*job, job->dial.startMs + uint64_t(sc.stepMs) * i))
            break;
        if (!StillDialling(*job, endError))
        {
            Deliver(*job, 0x2001, endError);
            break;
        }
        const uint32_t state = kRasDialSequence[i];
        const uint32_t error = i == finalIndex ? sc.error : 0;
        if (!Deliver(*job, state, error) || error != 0 || state == 0x2000)
            break;
        if (i == finalIndex)
        {
            // A dial that never finishes: it ends only by a hang-up.
            for (uint64_t due = RasNowMs() + kPollMs; WaitUntil(*job, due); due += kPollMs)
            {
                if (!StillDialling(*job, endError))
                {
                    Deliver(*job, 0x2001, endError);
                    break;
                }
            }
        }
    }
    Registry& r = Jobs();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.jobs.find(job->dial.handle);
    if (it != r.jobs.end() && it->second == job)
        r.jobs.erase(it);
}
} // namespace

void RasNotifier::Start(const RasConnectionRecord& dial, DvRasDialNotify notify, void* context)
{
    if (!notify)
        return;
    auto job = std::make_shared<Job>();
    job->dial = dial;
    job->notify = notify;
    job->context = context;
    {
        Registry& r = Jobs();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.jobs[dial.handle] = job;
    }
    std::thread(Run, job).detach();
}

void RasNotifier::Cancel(DvRasConn handle)
{
    std::shared_ptr<Job> job;
    {
        Registry& r = Jobs();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.jobs.find(handle);
        if (it == r.jobs.end())
            return;
        job = it->second;
        r.jobs.erase(it);
    }
    std::lock_guard<std::mutex> lock(job->mutex);
    job->cancelled = true;
    job->wake.notify_all();
}
} // namespace platform
