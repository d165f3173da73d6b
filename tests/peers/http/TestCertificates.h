#pragma once
#include "platform/testsupport/ScopedEnv.h"

#include <memory>
#include <string>
#include <vector>

namespace peers
{
// The throwaway authority and the server certificates of tests/peers/make-certs,
// made fresh in the build folder (never in the sources) by the first test
// that needs them.
struct TestCertificates
{
    std::string folder;
    std::string ca; // the authority's certificate
    std::string ServerCert() const { return folder + "/server.pem"; }
    std::string ServerKey() const { return folder + "/server.key"; }
    // signed by the authority, but for another host name
    std::string WrongHostCert() const { return folder + "/wronghost.pem"; }
    std::string WrongHostKey() const { return folder + "/wronghost.key"; }
    // for 127.0.0.1, but ran out long ago
    std::string ExpiredCert() const { return folder + "/expired.pem"; }
    std::string ExpiredKey() const { return folder + "/expired.key"; }
};

// Makes the certificates on the first call; nullptr when that failed.
const TestCertificates* GetTestCertificates();

// Lets the web client trust the test authority besides the system's store
// (DALVANO_TEST_CA_FILE) for the lifetime of the object.
class TrustTestAuthority
{
  public:
    explicit TrustTestAuthority(const TestCertificates& certs);

  private:
    platform::test::ScopedEnv m_trust;
};

// Clears the proxy variables of the environment for the lifetime of the
// object, so a machine's own proxy never comes between a test and its peers.
class NoProxyEnvironment
{
  public:
    NoProxyEnvironment();

  private:
    std::vector<std::unique_ptr<platform::test::ScopedEnv>> m_cleared;
};
} // namespace peers
