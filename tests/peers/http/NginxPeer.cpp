#include "tests/peers/http/NginxPeer.h"
#include "tests/peers/PeerProcess.h"

#include "platform/base/Files.h"
#include "tests/peers/http/TestCertificates.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace peers
{
namespace
{
constexpr int kStartAttempts = 5;
constexpr uint32_t kStartWaitMs = 10000;

std::string NginxProgram()
{
    for (const char* candidate : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"})
        if (::access(candidate, X_OK) == 0)
            return candidate;
    return {};
}

// A port nobody listens on now; nginx may still lose it to another process
// before it binds, so a failed start is tried again on new ports.
uint16_t FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    uint16_t port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

bool Answers(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

bool Running(int pid)
{
    return ::waitpid(pid, nullptr, WNOHANG) == 0;
}

// True when it ended within the time.
bool WaitEnd(int pid, uint32_t ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (Running(pid))
    {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
} // namespace

bool NginxPeer::Installed()
{
    return !NginxProgram().empty();
}

std::string NginxPeer::MakeConfig(const std::string& work, const std::string& documents,
                                  uint16_t httpPort, uint16_t httpsPort,
                                  const TestCertificates& certs)
{
    const std::string ports = std::to_string(httpPort);
    std::string config;
    // nginx as root would hand its requests to "nobody", who may not read
    // the test's folders
    if (::geteuid() == 0)
        config += "user root;\n";
    config += "daemon off;\n"
              "master_process off;\n"
              "worker_processes 1;\n"
              "pid " +
              work +
              "/nginx.pid;\n"
              "error_log " +
              work +
              "/error.log info;\n"
              "events { worker_connections 64; }\n"
              "http {\n"
              "  log_format peer '$request\\t$http_user_agent\\t$status';\n"
              "  access_log " +
              work +
              "/access.log peer;\n"
              "  client_body_temp_path " +
              work +
              "/tmp/body;\n"
              "  proxy_temp_path " +
              work +
              "/tmp/proxy;\n"
              "  fastcgi_temp_path " +
              work +
              "/tmp/fastcgi;\n"
              "  uwsgi_temp_path " +
              work +
              "/tmp/uwsgi;\n"
              "  scgi_temp_path " +
              work +
              "/tmp/scgi;\n"
              "  default_type application/octet-stream;\n"
              "  types { text/xml xml; image/gif gif; }\n"
              "  server {\n"
              "    listen 127.0.0.1:" +
              ports +
              ";\n"
              "    listen 127.0.0.1:" +
              std::to_string(httpsPort) +
              " ssl;\n"
              "    ssl_certificate " +
              certs.ServerCert() +
              ";\n"
              "    ssl_certificate_key " +
              certs.ServerKey() +
              ";\n"
              "    root " +
              documents +
              ";\n"
              "    location ~ ^(?<document>.*[^/])/$ { try_files $document $uri =404; }\n"
              "  }\n"
              "}\n";
    return config;
}

NginxPeer::~NginxPeer()
{
    Stop();
}

bool NginxPeer::Start(const std::string& workFolder, const std::string& documents,
                      const TestCertificates& certs)
{
    Stop();
    m_folder = workFolder;
    m_documents = documents;
    platform::MakeDirectories(m_folder + "/tmp");
    platform::MakeDirectories(m_documents);
    for (int attempt = 0; attempt < kStartAttempts; ++attempt)
        if (TryStart(certs))
            return true;
    return false;
}

bool NginxPeer::TryStart(const TestCertificates& certs)
{
    m_httpPort = FreePort();
    m_httpsPort = FreePort();
    if (!m_httpPort || !m_httpsPort || m_httpPort == m_httpsPort)
        return false;
    const std::string conf = m_folder + "/nginx.conf";
    if (!platform::AtomicReplace(conf,
                                 MakeConfig(m_folder, m_documents, m_httpPort, m_httpsPort, certs)))
        return false;
    m_pid = peers::StartPeerProcess(
        {NginxProgram(), "-p", m_folder, "-e", m_folder + "/error.log", "-c", conf});
    if (m_pid <= 0)
        return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartWaitMs);
    while (std::chrono::steady_clock::now() < until)
    {
        if (!Running(m_pid))
        {
            m_pid = 0; // it gave up, most likely over a port taken meanwhile
            return false;
        }
        if (Answers(m_httpPort) && Answers(m_httpsPort))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Stop();
    return false;
}

void NginxPeer::Stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    if (!WaitEnd(m_pid, 5000))
    {
        ::kill(m_pid, SIGKILL);
        WaitEnd(m_pid, 5000);
    }
    m_pid = 0;
}

std::string NginxPeer::HttpUrl(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_httpPort) + path;
}

std::string NginxPeer::HttpsUrl(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_httpsPort) + path;
}

std::vector<std::string> NginxPeer::AccessLog(size_t atLeast, uint32_t waitMs) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    std::vector<std::string> lines;
    for (;;)
    {
        std::string text;
        platform::ReadWholeFile(m_folder + "/access.log", text);
        lines = Lines(text);
        if (lines.size() >= atLeast || std::chrono::steady_clock::now() >= until)
            return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string NginxPeer::ErrorLog() const
{
    std::string text;
    platform::ReadWholeFile(m_folder + "/error.log", text);
    return text;
}
} // namespace peers
