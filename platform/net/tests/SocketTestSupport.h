/*
 * Drives asynchronous sockets by hand in tests. A test turns the loop with the pump helpers until
 * a condition on its recording socket holds. Meanwhile the socket's overrides log each event, read
 * what has arrived and then call the test's hook. The log and the text stay in the socket, so a
 * test can check them once pumping ends.
 */
#pragma once
#include "platform/loop/HeadlessLoop.h"
#include "platform/net/AsyncSocket.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform::test
{
// Runs the loop until the condition holds; false after ms milliseconds.
inline bool PumpUntil(HeadlessLoop& loop, const std::function<bool()>& done, int ms = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done())
    {
        // The condition is tested again after each pump and before the deadline counts, so one
        // that already holds succeeds even with ms at 0.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        loop.PumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs the loop for ms milliseconds.
inline void PumpFor(HeadlessLoop& loop, int ms)
{
    PumpUntil(
        loop, [] { return false; }, ms);
}

// A socket that writes down its events and reads what arrives; a test
// hooks in where it wants to do more.
class RecordingSocket : public AsyncSocket
{
  public:
    using AsyncSocket::AsyncSocket;

    struct Event
    {
        uint32_t type;
        int error;
        bool operator==(const Event&) const = default;
    };
    std::vector<Event> events;
    std::string received;
    bool readOnEvent = true;
    int readSize = 4096;
    std::function<void()> onConnect;
    std::function<void()> onReceive;

    bool Has(uint32_t type) const
    {
        for (const Event& e : events)
            if (e.type == type)
                return true;
        return false;
    }
    int Count(uint32_t type) const
    {
        int n = 0;
        for (const Event& e : events)
            n += e.type == type;
        return n;
    }
    // Looks at the first event of the type; -1 says that none came, which keeps that case apart
    // from 0 for success.
    int ErrorOf(uint32_t type) const
    {
        for (const Event& e : events)
            if (e.type == type)
                return e.error;
        return -1;
    }

  protected:
    void OnConnect(int error) override
    {
        events.push_back({kSocketEventConnect, error});
        if (onConnect)
            onConnect();
    }
    void OnReceive(int error) override
    {
        events.push_back({kSocketEventRead, error});
        // Reading comes before the hook, so onReceive already finds the new bytes in received.
        if (readOnEvent)
            ReadOnce();
        if (onReceive)
            onReceive();
    }
    void OnSend(int error) override { events.push_back({kSocketEventWrite, error}); }
    void OnClose(int error) override { events.push_back({kSocketEventClose, error}); }

  public:
    int ReadOnce()
    {
        std::string buffer(static_cast<size_t>(readSize), '\0');
        // One call takes at most readSize bytes; what is left needs another read event or call.
        const int got = Receive(buffer.data(), readSize);
        if (got > 0)
            received.append(buffer.data(), static_cast<size_t>(got));
        return got;
    }
    bool SendText(const std::string& text)
    {
        // A text that is only partly sent counts as a failure.
        return Send(text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
    }
};
} // namespace platform::test
