#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace peers
{
struct TestCertificates;

// A real web server for the tests: nginx in the foreground with a
// configuration of its own, on 127.0.0.1 over http and https (the test
// authority's server certificate), serving the files of one folder; its
// logs and temporary folders below the test's folder. Stopped when the
// object goes.
class NginxPeer
{
  public:
    // Whether nginx is installed; tests skip without it.
    static bool Installed();
    // The configuration for the folders and ports; a document name with a
    // slash after it ("/msg/msg-3.0.xml/") is served as the document.
    static std::string MakeConfig(const std::string& workFolder, const std::string& documents,
                                  uint16_t httpPort, uint16_t httpsPort,
                                  const TestCertificates& certs);

    NginxPeer() = default;
    ~NginxPeer();
    NginxPeer(const NginxPeer&) = delete;
    NginxPeer& operator=(const NginxPeer&) = delete;

    // Starts the server on free ports and waits until it answers; false
    // when it would not start (the error log says why).
    bool Start(const std::string& workFolder, const std::string& documents,
               const TestCertificates& certs);
    void Stop();

    std::string HttpUrl(const std::string& path) const;
    std::string HttpsUrl(const std::string& path) const;
    uint16_t HttpsPort() const { return m_httpsPort; }
    const std::string& Documents() const { return m_documents; }

    // The requests served so far, one line each: request line, a tab, the
    // agent text, a tab, the status. Waits up to waitMs for at least
    // `atLeast` lines, as nginx writes a line once the answer went out.
    std::vector<std::string> AccessLog(size_t atLeast = 0, uint32_t waitMs = 2000) const;
    std::string ErrorLog() const;

  private:
    bool TryStart(const TestCertificates& certs);

    std::string m_folder;
    std::string m_documents;
    uint16_t m_httpPort = 0;
    uint16_t m_httpsPort = 0;
    int m_pid = 0;
};
} // namespace peers
