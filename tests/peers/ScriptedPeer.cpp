#include "tests/peers/ScriptedPeer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

namespace peers
{
namespace
{
// A client that says nothing for this long is given up.
constexpr int kQuietLimitMs = 10000;
constexpr int kSliceMs = 50;

using Clock = std::chrono::steady_clock;
} // namespace

struct ScriptedPeer::Connection
{
    int fd = -1;
    SSL* ssl = nullptr;
    std::string pending; // read but not yet taken as a line
    bool closed = false;

    ~Connection()
    {
        if (ssl)
        {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        if (fd >= 0)
            ::close(fd);
    }

    // Bytes read; 0 at the end; -1 when nothing came within one slice.
    int ReadSome(char* buffer, int size)
    {
        if (!ssl)
        {
            const ssize_t got = ::recv(fd, buffer, static_cast<size_t>(size), 0);
            if (got >= 0)
                return static_cast<int>(got);
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -1 : 0;
        }
        const int got = SSL_read(ssl, buffer, size);
        if (got > 0)
            return got;
        const int error = SSL_get_error(ssl, got);
        return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? -1 : 0;
    }

    bool Write(const std::string& text)
    {
        if (ssl)
            return text.empty() || SSL_write(ssl, text.data(), static_cast<int>(text.size())) > 0;
        size_t done = 0;
        while (done < text.size())
        {
            const ssize_t sent = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            done += static_cast<size_t>(sent);
        }
        return true;
    }

    // One line without its end; false when the client closed or stayed quiet.
    bool ReadLine(std::string& line, const std::atomic<bool>& stop)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kQuietLimitMs);
        for (;;)
        {
            const size_t end = pending.find('\n');
            if (end != std::string::npos)
            {
                line = pending.substr(0, end);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                pending.erase(0, end + 1);
                return true;
            }
            if (closed || stop || Clock::now() > deadline)
                return false;
            char buffer[4096];
            const int got = ReadSome(buffer, sizeof buffer);
            if (got == 0)
                closed = true;
            else if (got > 0)
                pending.append(buffer, static_cast<size_t>(got));
        }
    }
};

ScriptedPeer::~ScriptedPeer()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
    SSL_CTX_free(m_context);
}

bool ScriptedPeer::Start(std::vector<Step> script, int connections, const Tls* tls)
{
    // a TLS write to a client that has gone must fail, not end the tests
    std::signal(SIGPIPE, SIG_IGN);
    m_script = std::move(script);
    m_connections = connections;
    if (tls)
    {
        m_context = SSL_CTX_new(TLS_server_method());
        if (!m_context ||
            SSL_CTX_use_certificate_chain_file(m_context, tls->certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(m_context, tls->keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            return false;
    }
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
    return true;
}

bool ScriptedPeer::WaitDone(int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!m_done)
    {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::vector<ScriptedPeer::Record> ScriptedPeer::Records() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}

void ScriptedPeer::Run()
{
    while (!m_stop && m_accepted < m_connections)
    {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, kSliceMs) <= 0)
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++m_accepted;
        Serve(fd);
    }
    m_done = true;
}

void ScriptedPeer::Serve(int fd)
{
    Connection connection;
    connection.fd = fd;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval slice{0, kSliceMs * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice);
    size_t index;
    {
        std::lock_guard lock(m_mutex);
        index = m_records.size();
        m_records.emplace_back();
    }
    if (m_context)
    {
        connection.ssl = SSL_new(m_context);
        SSL_set_fd(connection.ssl, fd);
        const auto deadline = Clock::now() + std::chrono::milliseconds(kQuietLimitMs);
        int result;
        while ((result = SSL_accept(connection.ssl)) != 1)
        {
            const int error = SSL_get_error(connection.ssl, result);
            if ((error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) || m_stop ||
                Clock::now() > deadline)
                break;
        }
        ERR_clear_error();
        if (result != 1)
        {
            SSL_free(connection.ssl);
            connection.ssl = nullptr;
            std::lock_guard lock(m_mutex);
            m_records[index].clientClosed = true;
            return;
        }
        std::lock_guard lock(m_mutex);
        m_records[index].secured = true;
    }
    Play(connection, index);
}

void ScriptedPeer::Play(Connection& connection, size_t index)
{
    auto record = [&](const std::string& line)
    {
        std::lock_guard lock(m_mutex);
        m_records[index].lines.push_back(line);
    };
    for (const Step& step : m_script)
    {
        if (m_stop)
            return;
        std::string line;
        switch (step.kind)
        {
        case Step::Kind::Say:
            if (!connection.Write(step.text))
                return;
            break;
        case Step::Kind::Hear:
            if (!connection.ReadLine(line, m_stop))
                break;
            record(line);
            break;
        case Step::Kind::Pause:
            std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
            break;
        case Step::Kind::HangUp:
            return;
        }
    }
    // the rest of what the client says, until it closes
    std::string line;
    while (connection.ReadLine(line, m_stop))
        record(line);
    std::lock_guard lock(m_mutex);
    m_records[index].clientClosed = connection.closed;
}
} // namespace peers
