/*
 * Plays the maker's side of an update: it packs module files, writes and signs the XML list that
 * describes them, and puts both where an nginx on loopback serves them. Start comes first, since
 * it sets the folder that Serve and Publish write below and stores the public key in the registry.
 * Publish signs with the private half of the same key, so list and setting fit together. ClosedUrl
 * supplies the opposite case, an address with no server behind it.
 */
#include "updater/core/tests/server/UpdateServer.h"

#include "platform/base/Crypto.h"
#include "platform/base/Files.h"
#include "platform/registry/Registry.h"
#include "updater/core/ListTrust.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

namespace updater_test
{
namespace
{
// Two lower-case digits per byte, high half first: 0xAF gives 10 and 15, hence "af". The bytes
// must be unsigned, or values from 0x80 up would give a negative index.
std::string Hex(const unsigned char* data, size_t size)
{
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i)
    {
        hex += digits[data[i] >> 4];
        hex += digits[data[i] & 15];
    }
    return hex;
}
} // namespace

std::string Sha256Hex(const std::string& data)
{
    const auto digest = platform::Sha256Of(data);
    return Hex(digest.data(), digest.size());
}

std::string Gzip(const std::string& data, const std::string& scratch)
{
    gzFile gz = gzopen(scratch.c_str(), "wb");
    if (!gz)
        return {};
    gzwrite(gz, data.data(), static_cast<unsigned>(data.size()));
    // gzclose writes out the buffered data and the gzip trailer, so the scratch file is complete
    // only after it and must not be read earlier.
    gzclose(gz);
    std::string out;
    platform::ReadWholeFile(scratch, out);
    platform::RemoveFile(scratch);
    return out;
}

SigningKey::SigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}

std::string SigningKey::PublicHex() const
{
    // A raw Ed25519 public key is 32 bytes long, which makes 64 hex digits.
    unsigned char raw[32];
    size_t size = sizeof raw;
    if (!m_key || EVP_PKEY_get_raw_public_key(m_key.get(), raw, &size) != 1)
        return {};
    return Hex(raw, size);
}

std::string SigningKey::Sign(const std::string& data) const
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char sig[64];
    size_t size = sizeof sig;
    // No digest is named because Ed25519 does its own hashing and OpenSSL accepts none here. It
    // also signs in one call over the whole data, not piece by piece.
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), sig, &size, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size()) != 1)
        return {};
    return std::string(reinterpret_cast<char*>(sig), size);
}

std::string ClosedUrl()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // Port 0 in the zeroed address lets the system pick a free port, and getsockname tells which
    // one. The socket is bound but never listens, and it is closed before the address is handed
    // out.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return "https://127.0.0.1:" + std::to_string(port) + "/update";
}

bool UpdateServer::Start(const std::string& folder, std::string& error)
{
    m_folder = folder;
    m_certs = peers::GetTestCertificates();
    if (!m_certs)
    {
        error = "tests/peers/make-certs failed";
        return false;
    }
    m_trust.emplace(*m_certs);
    // nginx gets "www" as its root, and Serve writes to "www/update", which is why Url ends in
    // "/update".
    if (!m_nginx.Start(platform::JoinPath(folder, "nginx"), platform::JoinPath(folder, "www"),
                       *m_certs))
    {
        error = m_nginx.ErrorLog();
        return false;
    }
    if (platform::Registry::WriteText(platform::RegRoot::LocalMachine, list_trust::kTrustKey,
                                      list_trust::kKeyValue,
                                      m_key.PublicHex()) != platform::RegResult::Success)
    {
        error = "the list's key cannot be set";
        return false;
    }
    return true;
}

void UpdateServer::Serve(const std::string& name, const std::string& bytes)
{
    // The name may contain folders; they are created first because the file is written into them.
    const std::string path = platform::JoinPath(m_folder, "www/update/" + name);
    platform::MakeDirectories(platform::DirName(path));
    platform::AtomicReplace(path, bytes);
}

void UpdateServer::Publish(const std::string& version, const std::vector<Module>& modules,
                           const std::optional<std::string>& signature, const std::string& head)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<tolvi version=\"" + version + "\">\n" + head;
    for (const Module& m : modules)
    {
        // Size and hash describe the unpacked bytes, not the .gz. A module with replaced download
        // data therefore keeps a correct list entry, and only the download differs from it. The
        // strings go in unescaped, so they must be valid XML as they stand.
        xml += "  <module id=\"" + m.id + "\"" + (m.run.empty() ? "" : " run=\"" + m.run + "\"") +
               "><fileversion>" + m.version + "</fileversion><filesize>" +
               std::to_string(m.bytes.size()) + "</filesize><filedate>" + std::to_string(m.date) +
               "</filedate><path>%TARGETDIR%</path><sha256>" + Sha256Hex(m.bytes) + "</sha256>" +
               m.extra + "</module>\n";
        const std::string gz = platform::JoinPath(m_folder, "www/update/" + m.id + ".gz");
        // The module stays in the list, but a .gz left by an earlier Publish has to go, or the
        // server would still deliver it.
        if (m.missing)
            platform::RemoveFile(gz);
        else
            Serve(m.id + ".gz",
                  m.served ? *m.served : Gzip(m.bytes, platform::JoinPath(m_folder, "scratch.gz")));
    }
    xml += "</tolvi>\n";
    Serve("tolviver.xml", xml);
    // The signature covers the exact bytes served, so it is made after the closing tag. An empty
    // string passed as signature is served as an empty file; only nullopt selects the right one.
    Serve("tolviver.xml.sig", signature ? *signature : m_key.Sign(xml));
}
} // namespace updater_test
