#pragma once
#include <string>

namespace peers
{
// Runs tests/peers/make-certs into dir: ca.pem, and server, wronghost and
// expired as .pem and .key. False when it failed.
bool MakeCertificates(const std::string& peersDir, const std::string& dir);
} // namespace peers
