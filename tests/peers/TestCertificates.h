#pragma once
#include <string>

namespace peers
{
// Runs tests/peers/make-certs into dir: ca.pem, and server, wronghost and
// expired as .pem and .key. False when it failed.
bool MakeCertificates(const std::string& peersDir, const std::string& dir);

// The certificates in "test-certs" below cacheDir (the build folder), made
// once and shared by the test programs while they are fresh, so that not
// every test makes its keys anew. Empty when they could not be made.
std::string SharedCertificates(const std::string& peersDir, const std::string& cacheDir);
} // namespace peers
