/*
 * Turns a built-in server description and the machine-wide settings into an endpoint and its URL.
 * The defaults go in first; a stored host or port then replaces its own default only after passing
 * a check, so one bad value does not discard the other. A failed read comes back as empty text,
 * which both checks refuse.
 */
#include "platform/registry/ServerAddress.h"

#include "platform/registry/Registry.h"

namespace platform
{
namespace
{
std::string ReadSetting(std::string_view key, const char* name)
{
    std::string text;
    if (!name || Registry::ReadText(RegRoot::LocalMachine, key, name, text) != RegResult::Success)
        return {};
    return text;
}

bool ParsePort(const std::string& text, uint16_t& port)
{
    // At most five digits keep std::stoi from overflowing; "70000" gets this far and fails the
    // range check.
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int value = std::stoi(text);
    if (value < 1 || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

uint16_t SchemePort(const std::string& scheme)
{
    // Any other scheme, or none, gives 0, so Url() writes out every nonzero port.
    return scheme == "http" ? 80 : scheme == "https" ? 443 : 0;
}
} // namespace

bool IsUsableHost(std::string_view host)
{
    if (host.empty() || host.size() > 253)
        return false;
    for (const char c : host)
    {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F ||
            std::string_view("/\\?#@%\"'<>`").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

std::string ServerEndpoint::Url() const
{
    std::string url = scheme.empty() ? std::string() : scheme + "://";
    const bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
    url += ipv6 ? "[" + host + "]" : host;
    if (port != SchemePort(scheme))
        url += ":" + std::to_string(port);
    return url + path;
}

ServerEndpoint ResolveServer(const ServerAddress& address, std::string_view machineKey)
{
    ServerEndpoint endpoint;
    endpoint.scheme = address.scheme;
    endpoint.path = address.path;
    endpoint.host = address.defaultHost;
    endpoint.port = address.defaultPort;
    if (address.hostValue)
    {
        const std::string host = ReadSetting(machineKey, address.hostValue);
        if (IsUsableHost(host))
            endpoint.host = host;
    }
    uint16_t port = 0;
    if (ParsePort(ReadSetting(machineKey, address.portValue), port))
        endpoint.port = port;
    return endpoint;
}
} // namespace platform
