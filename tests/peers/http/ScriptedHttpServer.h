#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace peers
{
// What the scripted server does with each request it gets.
struct ScriptedAnswer
{
    int status = 200;
    std::vector<std::string> headers; // further "Name: value" lines
    std::string body;
    // The Content-Length announced; -1: the size of the body.
    long long announcedLength = -1;
    // The body goes out in pieces of this size with a pause before each
    // later one (0: all at once).
    size_t pieceBytes = 0;
    uint32_t pauseMs = 0;
    // After the body: close the connection, or hold it open without a word
    // until the client gives up (a server that stalls).
    bool stallAfterBody = false;
    // No Content-Length at all: the body ends when the connection closes.
    bool noLength = false;
    // A pause before each of the further header lines (a server that
    // trickles its head).
    uint32_t headerPauseMs = 0;
    // This many bytes more after the body, made as they go out (a body
    // too large to keep).
    uint64_t fillerBytes = 0;
};

// A body that goes out in pieces, with a pause before each later one.
inline ScriptedAnswer DrippingAnswer(std::string body, size_t pieceBytes, uint32_t pauseMs)
{
    ScriptedAnswer answer;
    answer.body = std::move(body);
    answer.pieceBytes = pieceBytes;
    answer.pauseMs = pauseMs;
    return answer;
}

// A head of so many further header lines with a pause before each, then a
// short body.
inline ScriptedAnswer TrickledHeadAnswer(int lines, uint32_t pauseMs)
{
    ScriptedAnswer answer;
    answer.body = "x";
    for (int i = 0; i < lines; ++i)
        answer.headers.push_back("X-Wait-" + std::to_string(i) + ": a");
    answer.headerPauseMs = pauseMs;
    return answer;
}

// A web server on 127.0.0.1 with a port of its own, plain or over TLS with a
// given certificate, that answers every request as scripted and records the
// request heads it received (request line and header lines, as sent).
class ScriptedHttpServer
{
  public:
    // Empty files: plain http.
    explicit ScriptedHttpServer(const std::string& certFile = {}, const std::string& keyFile = {});
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    // False when the port or the certificate could not be set up.
    bool Ok() const { return m_listenFd >= 0; }
    uint16_t Port() const { return m_port; }
    // "http[s]://127.0.0.1:PORT" + path
    std::string Url(const std::string& path) const;

    void SetAnswer(const ScriptedAnswer& answer);
    std::vector<std::string> Requests() const;
    // The value of a header of a recorded request head; empty when absent.
    static std::string HeaderOf(const std::string& head, const std::string& name);

  private:
    struct Connection;
    void AcceptLoop();
    void Serve(int fd);

    int m_listenFd = -1;
    uint16_t m_port = 0;
    void* m_tls = nullptr; // SSL_CTX
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    ScriptedAnswer m_answer;
    std::vector<std::string> m_requests;
    std::vector<std::thread> m_workers;
    std::thread m_acceptor;
};
} // namespace peers
