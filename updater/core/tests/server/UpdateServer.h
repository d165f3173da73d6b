#pragma once
#include "tests/peers/http/NginxPeer.h"
#include "tests/peers/http/TestCertificates.h"

#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace updater_test
{
// The maker's signing key, made fresh for each test.
class SigningKey
{
  public:
    SigningKey();
    std::string PublicHex() const;
    std::string Sign(const std::string& data) const;

  private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

// One module of a published list.
struct Module
{
    Module(std::string id, std::string bytes, int date = 1600000000)
        : id(std::move(id)), bytes(std::move(bytes)), date(date)
    {
    }
    Module& Served(std::string gz)
    {
        served = std::move(gz);
        return *this;
    }
    Module& Missing()
    {
        missing = true;
        return *this;
    }
    Module& Extra(std::string children)
    {
        extra = std::move(children);
        return *this;
    }

    std::string id;
    std::string bytes;
    int date;
    std::string version = "1";
    std::string extra; // further children of the element
    std::string run;
    // what the server sends in place of the right .gz; nullopt: the right one
    std::optional<std::string> served;
    bool missing = false;
};

std::string Sha256Hex(const std::string& data);
// An update address on a loopback port that nobody listens on.
std::string ClosedUrl();
// The data gzipped (scratch: a file to do it in).
std::string Gzip(const std::string& data, const std::string& scratch);

// The maker's update server on loopback: the real nginx over https with the
// test authority's certificate (trusted for the test), serving
// <folder>/www/update; the module lists it publishes are signed with a key
// of the test's own, which the machine setting of the list's trust names.
class UpdateServer
{
  public:
    // Starts it below the folder; false (with the reason) when it cannot.
    bool Start(const std::string& folder, std::string& error);

    // The update address, as "-url:" takes it.
    std::string Url() const { return m_nginx.HttpsUrl("/update"); }
    void Serve(const std::string& name, const std::string& bytes);
    // Publishes a signed list of the modules, each as "<id>.gz"; `signature`
    // replaces the right one. `head` goes before the modules (a notice).
    void Publish(const std::string& version, const std::vector<Module>& modules,
                 const std::optional<std::string>& signature = std::nullopt,
                 const std::string& head = "");
    const SigningKey& Key() const { return m_key; }
    peers::NginxPeer& Nginx() { return m_nginx; }
    const peers::TestCertificates* Certificates() const { return m_certs; }

  private:
    std::string m_folder;
    const peers::TestCertificates* m_certs = nullptr;
    std::optional<peers::TrustTestAuthority> m_trust;
    peers::NoProxyEnvironment m_noProxy;
    peers::NginxPeer m_nginx;
    SigningKey m_key;
};
} // namespace updater_test
