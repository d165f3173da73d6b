#pragma once
#include <string>

// What makes a downloaded module list trustworthy: a detached Ed25519
// signature over its exact bytes by the maker's key, and a version that
// does not go back behind the last list installed from.
//
// The public key is a machine setting (HKLM kTrustKey, value
// "ModuleListKey", 64 hex digits) with the maker's key as its default.
namespace list_trust
{
constexpr const char* kTrustKey = "Software\\KORVX\\UpdateTrust";
constexpr const char* kKeyValue = "ModuleListKey";
constexpr const char* kVersionValue = "ListVersion";

// The raw 32-byte public key in hex, from the setting or the default.
std::string PublicKeyHex();
// True when signature is a valid signature of data under the hex key.
bool VerifySignature(const std::string& data, const std::string& signature,
                     const std::string& publicKeyHex);
// Compares dotted version texts part by part as numbers: <0, 0, >0.
int CompareListVersions(const std::string& a, const std::string& b);
// The version of the last list that was installed from; empty when none.
std::string LastListVersion();
void StoreListVersion(const std::string& version);
void ForgetListVersion();
} // namespace list_trust
