#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace peers
{
// dovecot's POP3 service for the tests: configured by tests/peers/dovecot-pop3
// in a folder of its own on two free loopback ports (plain and TLS), run in
// the foreground and ended with the object.
class DovecotPeer
{
  public:
    struct Mailbox
    {
        std::string user;
        std::string password;
        int messages;
    };

    // The dovecot program, or empty when it is not installed.
    static std::string Program();

    DovecotPeer() = default;
    ~DovecotPeer();
    DovecotPeer(const DovecotPeer&) = delete;
    DovecotPeer& operator=(const DovecotPeer&) = delete;

    // The server certificate and key as PEM files; false (with Error()) when
    // the server did not come up.
    bool Start(const std::string& peersDir, const std::string& certificateFile,
               const std::string& keyFile, const std::vector<Mailbox>& boxes);
    uint16_t Port() const { return m_port; }
    uint16_t TlsPort() const { return m_tlsPort; }
    const std::string& Error() const { return m_error; }
    // dovecot's own log, for a test that failed.
    std::string Log() const;

  private:
    bool StartOnce(const std::string& peersDir, const std::string& certificateFile,
                   const std::string& keyFile, const std::vector<Mailbox>& boxes);
    void End();

    std::string m_dir;
    int m_pid = 0;
    uint16_t m_port = 0;
    uint16_t m_tlsPort = 0;
    std::string m_error;
};
} // namespace peers
