#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_ctx_st;

namespace peers
{
// A server on 127.0.0.1 for the tests, plain or TLS. On a thread of its own
// it takes its connections one after another and plays the same script to
// each: what to say (sent as one write, so a reply can be split over
// several steps or several replies merged into one), when to hear a line
// from the client (recorded), pauses, and hanging up. After the script it
// records the client's further lines until the client closes.
class ScriptedPeer
{
  public:
    struct Step
    {
        enum class Kind
        {
            Say,
            Hear,
            Pause,
            HangUp
        };
        Kind kind;
        std::string text;
        int ms = 0;
    };
    static Step Say(std::string text) { return {Step::Kind::Say, std::move(text), 0}; }
    static Step Hear() { return {Step::Kind::Hear, {}, 0}; }
    static Step Pause(int ms) { return {Step::Kind::Pause, {}, ms}; }
    static Step HangUp() { return {Step::Kind::HangUp, {}, 0}; }

    // PEM files of the certificate (with its chain) and its key.
    struct Tls
    {
        std::string certificateFile;
        std::string keyFile;
    };

    // What one connection saw.
    struct Record
    {
        std::vector<std::string> lines; // without their line ends
        bool clientClosed = false;      // the client closed (or the handshake ended)
        bool secured = false;           // the TLS handshake completed
    };

    ScriptedPeer() = default;
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    // Listens on a free port for `connections` connections.
    bool Start(std::vector<Step> script, int connections = 1, const Tls* tls = nullptr);
    uint16_t Port() const { return m_port; }
    // Waits until every connection is over; false at the time limit.
    bool WaitDone(int ms);
    std::vector<Record> Records() const;
    int Accepted() const { return m_accepted; }

  private:
    struct Connection;
    void Run();
    void Serve(int fd);
    void Play(Connection& connection, size_t index);

    std::vector<Step> m_script;
    int m_connections = 1;
    ssl_ctx_st* m_context = nullptr;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<int> m_accepted{0};
    mutable std::mutex m_mutex;
    std::vector<Record> m_records;
};
} // namespace peers
