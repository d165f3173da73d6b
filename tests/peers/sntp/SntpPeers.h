#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers
{
// A time server on 127.0.0.1 that answers as a test tells it: a chosen
// offset from the time in the request, or forged, short or no answers, or
// several replies to each request (a flood of forged ones first, say).
// Its times derive from the request's transmit time, so it agrees with a
// fake clock in the test.
class SntpResponder
{
  public:
    struct Answer
    {
        double offsetSeconds = 0.0;
        int leap = 0;
        int mode = 4;
        int stratum = 2;
        bool echoOriginate = true; // false: a wrong originate time
        bool zeroTransmit = false;
        bool zeroReceive = false;
        // the transmit time this long after the receive time: longer than
        // the round trip makes the delay negative
        double holdSeconds = 0.0;
        const char* referenceId = nullptr; // four characters, a kiss code with stratum 0
        size_t length = 48;                // bytes sent; below 48 a short reply
        bool silent = false;
    };

    SntpResponder();
    ~SntpResponder();
    SntpResponder(const SntpResponder&) = delete;
    SntpResponder& operator=(const SntpResponder&) = delete;

    bool Ok() const { return m_fd >= 0; }
    uint16_t Port() const { return m_port; }
    void SetAnswer(const Answer& answer) { SetAnswers({answer}); }
    // Every request gets these replies, one after the other.
    void SetAnswers(std::vector<Answer> answers);
    int Requests() const { return m_requests.load(); }

  private:
    void Serve();

    int m_fd = -1;
    uint16_t m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<Answer> m_answers{Answer{}};
    std::atomic<int> m_requests{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// chronyd in the foreground as an NTP server on a loopback port, with a
// configuration, pid, drift and log files of its own below the test's
// folder, its local clock as reference and no control of the system clock.
// A child that dies with the test process.
class ChronyPeer
{
  public:
    static bool Installed();
    ChronyPeer() = default;
    ~ChronyPeer();
    ChronyPeer(const ChronyPeer&) = delete;
    ChronyPeer& operator=(const ChronyPeer&) = delete;

    // Starts it and waits until it answers a time request; false when it
    // would not (Log() says why).
    bool Start(const std::string& folder);
    void Stop();
    uint16_t Port() const { return m_port; }
    std::string Log() const;

  private:
    std::string m_folder;
    uint16_t m_port = 0;
    int m_pid = 0;
};
} // namespace peers
