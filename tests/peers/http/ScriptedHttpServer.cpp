#include "tests/peers/http/ScriptedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace peers
{
namespace
{
constexpr size_t kMaxHead = 64 * 1024;
constexpr int kStepMs = 10;

const char* Reason(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}
} // namespace

// One accepted connection, plain or TLS, with every wait cut short by stop.
struct ScriptedHttpServer::Connection
{
    Connection(int socket, SSL_CTX* tls, const std::atomic<bool>& stopFlag)
        : fd(socket), stop(stopFlag)
    {
        if (tls)
        {
            ssl = SSL_new(tls);
            if (ssl)
                SSL_set_fd(ssl, fd);
        }
    }
    ~Connection()
    {
        if (ssl)
        {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        ::close(fd);
    }

    bool Handshake() { return !ssl || SSL_accept(ssl) == 1; }

    // Waits for input until stop; false when stopped.
    bool WaitReadable()
    {
        while (!stop)
        {
            if (ssl && SSL_pending(ssl) > 0)
                return true;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, kStepMs) > 0)
                return true;
        }
        return false;
    }

    // Bytes read; 0 when the peer closed, the read failed or the server stops.
    size_t ReadSome(char* buffer, size_t size)
    {
        if (!WaitReadable())
            return 0;
        const long n =
            ssl ? SSL_read(ssl, buffer, static_cast<int>(size)) : ::recv(fd, buffer, size, 0);
        return n > 0 ? static_cast<size_t>(n) : 0;
    }

    bool WriteAll(const std::string& data)
    {
        size_t done = 0;
        while (done < data.size())
        {
            const long n =
                ssl ? SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done))
                    : ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // Sleeps in short steps; false when the server stops meanwhile.
    bool Pause(uint32_t ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stop && std::chrono::steady_clock::now() < until)
            ::usleep(kStepMs * 1000);
        return !stop;
    }

    int fd;
    SSL* ssl = nullptr;
    const std::atomic<bool>& stop;
};

ScriptedHttpServer::ScriptedHttpServer(const std::string& certFile, const std::string& keyFile)
{
    ::signal(SIGPIPE, SIG_IGN); // a client that hangs up must not end the test
    if (!certFile.empty())
    {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        {
            SSL_CTX_free(ctx);
            return;
        }
        m_tls = ctx;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    m_listenFd = fd;
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    m_stop = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread& worker : m_workers)
        worker.join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_tls));
}

std::string ScriptedHttpServer::Url(const std::string& path) const
{
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

void ScriptedHttpServer::SetAnswer(const ScriptedAnswer& answer)
{
    std::lock_guard lock(m_mutex);
    m_answer = answer;
}

std::vector<std::string> ScriptedHttpServer::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::string ScriptedHttpServer::HeaderOf(const std::string& head, const std::string& name)
{
    size_t start = head.find("\r\n");
    while (start != std::string::npos)
    {
        start += 2;
        const size_t end = head.find("\r\n", start);
        const std::string line = head.substr(start, end == std::string::npos ? end : end - start);
        const size_t colon = line.find(':');
        if (colon == name.size() && strncasecmp(line.c_str(), name.c_str(), colon) == 0)
        {
            size_t value = colon + 1;
            while (value < line.size() && line[value] == ' ')
                ++value;
            return line.substr(value);
        }
        start = end;
    }
    return {};
}

void ScriptedHttpServer::AcceptLoop()
{
    while (!m_stop)
    {
        pollfd p{m_listenFd, POLLIN, 0};
        if (::poll(&p, 1, kStepMs) <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            m_workers.emplace_back([this, fd] { Serve(fd); });
    }
}

void ScriptedHttpServer::Serve(int fd)
{
    Connection connection(fd, static_cast<SSL_CTX*>(m_tls), m_stop);
    if (!connection.Handshake())
    {
        ERR_clear_error();
        return;
    }
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHead)
    {
        const size_t n = connection.ReadSome(buffer, sizeof(buffer));
        if (n == 0)
            return;
        head.append(buffer, n);
    }
    head.resize(head.find("\r\n\r\n") + 2);
    ScriptedAnswer answer;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(head);
        answer = m_answer;
    }
    const long long announced =
        answer.announcedLength >= 0
            ? answer.announcedLength
            : static_cast<long long>(answer.body.size() + answer.fillerBytes);
    std::string reply =
        "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) + "\r\n";
    if (!answer.noLength)
        reply += "Content-Length: " + std::to_string(announced) + "\r\n";
    for (const std::string& header : answer.headers)
    {
        if (answer.headerPauseMs > 0)
        {
            if (!connection.WriteAll(reply) || !connection.Pause(answer.headerPauseMs))
                return;
            reply.clear();
        }
        reply += header + "\r\n";
    }
    reply += "Connection: close\r\n\r\n";
    if (!connection.WriteAll(reply))
        return;
    const size_t piece = answer.pieceBytes ? answer.pieceBytes : answer.body.size();
    for (size_t at = 0; at < answer.body.size(); at += piece)
    {
        if (at > 0 && !connection.Pause(answer.pauseMs))
            return;
        if (!connection.WriteAll(answer.body.substr(at, piece)))
            return;
    }
    const std::string filler(64 * 1024, 'f');
    for (uint64_t left = answer.fillerBytes; left > 0;)
    {
        const size_t now = static_cast<size_t>(std::min<uint64_t>(left, filler.size()));
        if (m_stop || !connection.WriteAll(filler.substr(0, now)))
            return;
        left -= now;
    }
    if (answer.stallAfterBody)
        while (connection.ReadSome(buffer, sizeof(buffer)) > 0)
        {
        } // until the client hangs up or the server stops
}
} // namespace peers
