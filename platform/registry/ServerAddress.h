#pragma once
#include "platform/registry/RegistryExport.h"
#include <cstdint>
#include <string>
#include <string_view>

namespace platform
{
// A server the programs reach. Its host and its port are machine-wide
// settings, two text values under the product's machine key, so that an
// installation can move a server and a test can point it at a peer on
// 127.0.0.1; the scheme and the path are fixed. A missing or unusable value
// (a host with blanks, "/", "@" and the like; a port that is no number from
// 1 to 65535) gives the default.
struct PLATFORM_REGISTRY_API ServerAddress
{
    const char* hostValue; // nullptr: the hosts come from elsewhere (a list file)
    const char* portValue;
    const char* scheme; // "https", "http", or "" for a bare host and port
    const char* defaultHost;
    uint16_t defaultPort;
    const char* path; // from the first "/", or empty
};

struct PLATFORM_REGISTRY_API ServerEndpoint
{
    std::string scheme;
    std::string host;
    uint16_t port = 0;
    std::string path;
    // scheme://host[:port]path; the port only when it is not the scheme's own.
    std::string Url() const;
};

// The server with the settings of the machine key applied.
PLATFORM_REGISTRY_API ServerEndpoint ResolveServer(const ServerAddress& address,
                                                   std::string_view machineKey);
// Whether a text may stand as a host name or address in a URL.
PLATFORM_REGISTRY_API bool IsUsableHost(std::string_view host);

// The servers of the product, with the values of a fresh installation.
namespace servers
{
// reachability check after dialling in: an HTTP connection to this host
inline constexpr ServerAddress kReachability{
    "ReachabilityHost", "ReachabilityPort", "http", "www.korvx.example", 80, "/"};
// the first page that some providers want requested once after dialling in
inline constexpr ServerAddress kFirstPage{
    "FirstPageHost", "FirstPagePort", "http", "www.morvena.example", 80, "/"};
// the usage report: one HTTPS GET to the base address
inline constexpr ServerAddress kReport{
    "ReportServerHost", "ReportServerPort", "https", "report.korvx.example", 443, "/"};
// the server information: the document name follows the path
inline constexpr ServerAddress kMessage{
    "MessageServerHost", "MessageServerPort", "https", "msg.korvx.example", 443, "/msg/"};
// the time servers are listed in "timeserver.srv"; only their port is set here
inline constexpr ServerAddress kTimeServers{nullptr, "TimeServerPort", "", "", 123, ""};
// the mailbox poll over POP3, plain and over TLS
inline constexpr ServerAddress kMail{
    "MailServerHost", "MailServerPort", "", "pop3.mailvork.example", 110, ""};
inline constexpr ServerAddress kMailTls{
    "MailServerHost", "MailServerTlsPort", "", "pop3.mailvork.example", 995, ""};
// the web mailbox, opened with the login link
inline constexpr ServerAddress kWebMail{
    "WebMailHost", "WebMailPort", "https", "webmail.mailvork.example", 443, "/online/"};
// the maker's web site: the default page after dialling in, the web-mail link's return address
inline constexpr ServerAddress kMakerPages{
    "MakerWebHost", "MakerWebPort", "https", "www.korvx.example", 443, "/"};
// the help pages on the web, named in help texts and in the bill
inline constexpr ServerAddress kHelpPages{
    "HelpPagesHost", "HelpPagesPort", "https", "www.korvx.example", 443, "/hilfe/"};
// the update server's base address, handed to the updater and its own default
inline constexpr ServerAddress kUpdate{
    "UpdateServerHost", "UpdateServerPort", "https", "update.korvx.example", 443, "/update"};
} // namespace servers
} // namespace platform
