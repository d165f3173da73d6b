/*
 * Puts TLS between the owner and the network, with OpenSSL working on two memory buffers instead
 * of the socket. TakeIncoming feeds received bytes to the engine, and Flush carries what the
 * engine produces to the layer below. InitClient has to succeed before the connection comes up;
 * then the handshake runs, the certificate is judged, and only after that does the owner get its
 * connect event. A doubtful certificate halts the layer until SetCertificateVerificationResult
 * answers. Handing an event up may destroy the layer, so code that goes on afterwards checks a
 * Guard and the state first.
 */
#include "platform/net/TlsLayer.h"

#include "platform/base/Log.h"
#include "platform/net/AsyncSocket.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <mutex>

namespace platform
{
namespace
{
// What the engine may hold unsent before Send asks the owner to wait.
constexpr size_t kMaxOutgoing = 256 * 1024;
// What one event takes from the network, so one busy connection cannot hold the loop.
constexpr size_t kMaxIncomingPerEvent = 256 * 1024;

// Guards g_rootsFile, which is shared by all layers; readers take a copy under the lock.
std::mutex g_rootsMutex;
std::string g_rootsFile;
std::atomic<int> g_lastRequestId{0};

std::string TrustedRootsFile()
{
    std::lock_guard lock(g_rootsMutex);
    return g_rootsFile;
}

// Ids stay positive because 0 stands for "no question open". After INT_MAX the atomic counter
// wraps to a negative number, is set back to 0, and the next round yields 1.
int NextRequestId()
{
    int id;
    while ((id = ++g_lastRequestId) <= 0)
        g_lastRequestId = 0;
    return id;
}

bool IsAddress(const std::string& host)
{
    // The larger IPv6 structure has room for either form; the parsed address itself is not used.
    in6_addr address;
    return inet_pton(AF_INET, host.c_str(), &address) == 1 ||
           inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

// Peeks, so the error stays in the thread's queue. The text fits the failed call only if the queue
// was cleared before that call.
std::string LibraryError()
{
    char text[256];
    ERR_error_string_n(ERR_peek_last_error(), text, sizeof text);
    return text;
}

TlsCertificate::Fields FieldsOf(const X509_NAME* name)
{
    TlsCertificate::Fields fields;
    for (int i = 0; name && i < X509_NAME_entry_count(name); ++i)
    {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        const ASN1_OBJECT* object = X509_NAME_ENTRY_get_object(entry);
        const int nid = OBJ_obj2nid(object);
        std::string key;
        if (nid != NID_undef)
            key = OBJ_nid2sn(nid);
        else
        {
            // A type OpenSSL has no name for is shown by its dotted number.
            char oid[80];
            OBJ_obj2txt(oid, sizeof oid, object, 1);
            key = oid;
        }
        // OpenSSL allocates the converted text. If the conversion fails, the field stays in the
        // list with an empty value, so the order is kept.
        unsigned char* utf8 = nullptr;
        const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
        std::string value;
        if (length >= 0 && utf8)
            value.assign(reinterpret_cast<const char*>(utf8), static_cast<size_t>(length));
        OPENSSL_free(utf8);
        fields.emplace_back(std::move(key), std::move(value));
    }
    return fields;
}

// Gives 0 for a time that is absent or unreadable. The parts are UTC, hence timegm and not mktime,
// which would apply the local time zone.
int64_t UnixTimeOf(const ASN1_TIME* time)
{
    tm parts{};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return 0;
    return static_cast<int64_t>(timegm(&parts));
}

TlsCertificateProblem ProblemOf(long verifyResult)
{
    switch (verifyResult)
    {
    case X509_V_OK:
        return TlsCertificateProblem::None;
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return TlsCertificateProblem::Expired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return TlsCertificateProblem::NotYetValid;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return TlsCertificateProblem::WrongHost;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
        return TlsCertificateProblem::Untrusted;
    // Results without a case of their own, such as a revoked certificate, are still reported as a
    // problem.
    default:
        return TlsCertificateProblem::Other;
    }
}
} // namespace

struct TlsLayer::Impl
{
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    BIO* in = nullptr;  // from the network into the engine
    BIO* out = nullptr; // from the engine to the network
    // Encrypted bytes already taken from the engine that the network has not accepted yet.
    std::string outgoing;
    long verifyResult = X509_V_OK;
    // Set once the owner has been told of the close, so that it hears of it once; Send refuses
    // from then on.
    bool closeReported = false;

    ~Impl()
    {
        FreeConnection();
        SSL_CTX_free(context);
    }
    void FreeConnection()
    {
        SSL_free(ssl); // frees both BIOs
        ssl = nullptr;
        in = out = nullptr;
        outgoing.clear();
        closeReported = false;
    }
};

TlsLayer::TlsLayer() : m_impl(std::make_unique<Impl>()) {}

TlsLayer::~TlsLayer() = default;

void TlsLayer::SetTrustedRootsFile(const std::string& path)
{
    std::lock_guard lock(g_rootsMutex);
    g_rootsFile = path;
}

// Can be called again: it drops the earlier connection and context first. On failure the state
// stays Idle, and a connection that comes up then ends in kFailureSetup.
bool TlsLayer::InitClient()
{
    m_impl->FreeConnection();
    SSL_CTX_free(m_impl->context);
    m_impl->context = nullptr;
    m_state = State::Idle;
    ERR_clear_error();
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context)
        return false;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // the chain and the host are checked after the handshake, so that a
    // failing certificate can be put to the owner
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    const std::string roots = TrustedRootsFile();
    const bool loaded = roots.empty()
                            ? SSL_CTX_set_default_verify_paths(context) == 1
                            : SSL_CTX_load_verify_locations(context, roots.c_str(), nullptr) == 1;
    if (!loaded)
    {
        LogLine("TLS: the trusted root certificates could not be loaded: " + LibraryError());
        SSL_CTX_free(context);
        return false;
    }
    m_impl->context = context;
    m_state = State::Started;
    return true;
}

bool TlsLayer::Connect(const std::string& host, uint16_t port)
{
    // Kept for BeginHandshake, which checks the certificate against this name and announces it to
    // the server.
    m_host = host;
    return ConnectNext(host, port);
}

// Success here means only that the transport is up. The owner is not told yet; its connect event
// comes from Establish or Fail.
void TlsLayer::OnConnect(int error)
{
    if (error != 0)
    {
        m_state = State::Failed;
        TriggerEvent(kSocketEventConnect, error);
        return;
    }
    if (m_state != State::Started)
    {
        Fail(kFailureSetup, EPROTO);
        return;
    }
    BeginHandshake();
}

void TlsLayer::BeginHandshake()
{
    Impl& impl = *m_impl;
    ERR_clear_error();
    impl.ssl = SSL_new(impl.context);
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    if (!impl.ssl || !in || !out)
    {
        // The engine does not own the buffers before SSL_set_bio, so they are freed by hand here;
        // BIO_free accepts null.
        BIO_free(in);
        BIO_free(out);
        impl.FreeConnection();
        Fail(kFailureSetup, EPROTO);
        return;
    }
    impl.in = in;
    impl.out = out;
    BIO_set_mem_eof_return(impl.in, -1); // empty means "more later", not the end
    BIO_set_mem_eof_return(impl.out, -1);
    SSL_set_bio(impl.ssl, impl.in, impl.out);
    X509_VERIFY_PARAM* param = SSL_get0_param(impl.ssl);
    // "*.example.com" still matches, but a name such as "w*.example.com" does not.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    bool ready;
    // An address is compared with the certificate's address entries and is not announced, since
    // server name indication carries host names only. An empty host has to fail here:
    // SSL_set1_host would take it as a wish for no name check.
    if (IsAddress(m_host))
        ready = X509_VERIFY_PARAM_set1_ip_asc(param, m_host.c_str()) == 1;
    else
        ready = !m_host.empty() && SSL_set1_host(impl.ssl, m_host.c_str()) == 1 &&
                SSL_set_tlsext_host_name(impl.ssl, m_host.c_str()) == 1;
    if (!ready)
    {
        Fail(kFailureSetup, EPROTO);
        return;
    }
    SSL_set_connect_state(impl.ssl);
    m_state = State::Handshaking;
    ContinueHandshake();
}

void TlsLayer::ContinueHandshake()
{
    // SSL_get_error also looks at the thread's error queue, so an old entry could make a mere wait
    // look like a failure.
    ERR_clear_error();
    const int result = SSL_do_handshake(m_impl->ssl);
    const int error = result == 1 ? SSL_ERROR_NONE : SSL_get_error(m_impl->ssl, result);
    // Flushed before the result is looked at: a failed handshake may have left an alert for the
    // server. When the engine only waits for more, the state stays Handshaking and the next
    // receive event resumes here.
    if (!Flush())
    {
        Fail(kFailureHandshake, EPROTO);
        return;
    }
    if (result == 1)
        CheckCertificate();
    else if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
    {
        LogLine("TLS: the handshake with " + m_host + " failed: " + LibraryError());
        Fail(kFailureHandshake, EPROTO);
    }
}

void TlsLayer::CheckCertificate()
{
    const X509* certificate = SSL_get0_peer_certificate(m_impl->ssl);
    const long result = SSL_get_verify_result(m_impl->ssl);
    // The verify result is also X509_V_OK when the server sent no certificate, so its presence is
    // tested separately.
    if (certificate && result == X509_V_OK)
    {
        Establish();
        return;
    }
    m_impl->verifyResult = certificate ? result : X509_V_ERR_UNSPECIFIED;
    // State and id are set before the callback because the owner may answer from inside it, and
    // the answer is checked against both. Nothing follows the callback, as the layer may be gone
    // by then.
    m_state = State::AwaitingAnswer;
    m_requestId = NextRequestId();
    // what the server sends meanwhile stays in the network until the answer
    DoLayerCallback(LayerNotice::CertificateCheck, m_requestId);
}

// Gives nullptr when there is no connection or no certificate, or when its DER form cannot be
// produced.
std::unique_ptr<TlsCertificate> TlsLayer::GetPeerCertificateData() const
{
    X509* certificate = m_impl->ssl ? SSL_get0_peer_certificate(m_impl->ssl) : nullptr;
    if (!certificate)
        return nullptr;
    auto record = std::make_unique<TlsCertificate>();
    record->subject = FieldsOf(X509_get_subject_name(certificate));
    record->issuer = FieldsOf(X509_get_issuer_name(certificate));
    record->validFrom = UnixTimeOf(X509_get0_notBefore(certificate));
    record->validUntil = UnixTimeOf(X509_get0_notAfter(certificate));
    // The first call only measures. The second moves its pointer past the bytes it wrote, so it
    // gets a copy and not the start of the buffer.
    const int length = i2d_X509(certificate, nullptr);
    if (length <= 0)
        return nullptr;
    std::string der(static_cast<size_t>(length), '\0');
    auto* write = reinterpret_cast<unsigned char*>(der.data());
    if (i2d_X509(certificate, &write) != length)
        return nullptr;
    record->fingerprint = Sha1Of(der);
    const long result = m_state == State::AwaitingAnswer ? m_impl->verifyResult
                                                         : SSL_get_verify_result(m_impl->ssl);
    record->problem = ProblemOf(result);
    if (result != X509_V_OK)
        record->problemText = X509_verify_cert_error_string(result);
    record->requestId = m_state == State::AwaitingAnswer ? m_requestId : 0;
    return record;
}

// An answer counts once and only for the open question; a late, repeated or foreign id returns
// false. Establish and Fail may lead to the layer's destruction, so no member is touched after
// them.
bool TlsLayer::SetCertificateVerificationResult(int requestId, bool accept)
{
    if (m_state != State::AwaitingAnswer || requestId != m_requestId)
        return false;
    m_requestId = 0;
    if (accept)
        Establish();
    else
        Fail(kFailureCertificate, ECONNABORTED);
    return true;
}

void TlsLayer::Establish()
{
    // Set before the callbacks, so the owner can already send from inside them.
    m_state = State::Established;
    const Guard guard = Hold();
    DoLayerCallback(LayerNotice::Status, kStatusEstablished);
    if (!guard.Alive() || m_state != State::Established)
        return;
    TriggerEvent(kSocketEventConnect, 0);
    if (!guard.Alive() || m_state != State::Established)
        return;
    // Data may have come in along with the last handshake bytes or while the answer was pending.
    // It is looked for now, since no further receive event need come for it.
    TakeIncoming();
    NotifyReadable();
}

void TlsLayer::Fail(int notice, int error)
{
    // Remembered before the state changes, because it decides which event the owner gets.
    const bool wasOpen = m_state == State::Established;
    m_state = State::Failed;
    m_requestId = 0;
    const Guard guard = Hold();
    DoLayerCallback(LayerNotice::Failure, notice);
    if (!guard.Alive())
        return;
    // the owner learns it where it waits: at the connect, or as the close
    TriggerEvent(wasOpen ? kSocketEventClose : kSocketEventConnect, error);
}

void TlsLayer::TakeIncoming()
{
    char buffer[16384];
    size_t taken = 0;
    // The limit is tested before each read, so one event takes at most 256 KB and a little less
    // than one buffer more.
    while (taken < kMaxIncomingPerEvent)
    {
        const int got = ReceiveNext(buffer, sizeof buffer);
        if (got <= 0)
            break;
        BIO_write(m_impl->in, buffer, got);
        taken += static_cast<size_t>(got);
    }
}

// Returns true when everything went out or the network is merely full, false when sending broke.
// If 40000 bytes wait and the network takes 30000 before it would block, 10000 stay in outgoing
// and the result is true.
bool TlsLayer::Flush()
{
    Impl& impl = *m_impl;
    char buffer[16384];
    int got;
    // New bytes go behind those still waiting: TLS records must reach the server in the order they
    // were made.
    while ((got = BIO_read(impl.out, buffer, sizeof buffer)) > 0)
        impl.outgoing.append(buffer, static_cast<size_t>(got));
    while (!impl.outgoing.empty())
    {
        const int size = static_cast<int>(std::min<size_t>(impl.outgoing.size(), INT_MAX));
        const int sent = SendNext(impl.outgoing.data(), size);
        if (sent > 0)
        {
            impl.outgoing.erase(0, static_cast<size_t>(sent));
            continue;
        }
        // the rest goes with the next send event
        return sent < 0 && Socket() && Socket()->GetLastError() == EWOULDBLOCK;
    }
    return true;
}

// Tells the owner at most one thing: data to read, the server's orderly close, or a failure.
void TlsLayer::NotifyReadable()
{
    Impl& impl = *m_impl;
    if (impl.closeReported)
        return;
    if (SSL_pending(impl.ssl) > 0)
    {
        TriggerEvent(kSocketEventRead, 0);
        return;
    }
    ERR_clear_error();
    char first;
    // SSL_pending counts only bytes already decrypted. Peeking makes the engine work on the next
    // record without consuming it, so records that carry no data for the owner, such as session
    // tickets, raise no read event.
    const int result = SSL_peek(impl.ssl, &first, 1);
    const int error = result > 0 ? SSL_ERROR_NONE : SSL_get_error(impl.ssl, result);
    // Reading can make the engine produce an answer of its own, which has to go out as well.
    if (!Flush())
    {
        Fail(kFailureConnection, ECONNRESET);
        return;
    }
    if (result > 0)
        TriggerEvent(kSocketEventRead, 0);
    else if (error == SSL_ERROR_ZERO_RETURN)
    {
        impl.closeReported = true;
        TriggerEvent(kSocketEventClose, 0);
    }
    else if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
    {
        LogLine("TLS: the connection with " + m_host + " broke: " + LibraryError());
        Fail(kFailureConnection, ECONNRESET);
    }
}

void TlsLayer::OnReceive(int error)
{
    (void)error;
    if (m_state == State::Handshaking)
    {
        // The engine sees only what is in its buffer, so the bytes are fetched before the
        // handshake goes on.
        TakeIncoming();
        ContinueHandshake();
    }
    else if (m_state == State::Established)
    {
        TakeIncoming();
        NotifyReadable();
    }
}

void TlsLayer::OnSend(int error)
{
    (void)error;
    if (m_state != State::Handshaking && m_state != State::Established)
        return;
    if (!Flush())
    {
        Fail(m_state == State::Established ? kFailureConnection : kFailureHandshake, ECONNRESET);
        return;
    }
    // The owner gets a send event only after Send has turned it away, and only once the backlog is
    // gone. The mark is cleared before the event because the owner may send from inside it and be
    // turned away again.
    if (m_state == State::Established && m_impl->outgoing.empty() && m_owesSendEvent)
    {
        m_owesSendEvent = false;
        TriggerEvent(kSocketEventWrite, 0);
    }
}

void TlsLayer::OnClose(int error)
{
    switch (m_state)
    {
    case State::Started:
    case State::Handshaking:
    case State::AwaitingAnswer:
        Fail(kFailureHandshake, error ? error : ECONNRESET);
        break;
    case State::Established:
    {
        // what arrived before the close is still readable
        if (m_impl->closeReported)
            break;
        // The read event comes before the close, and the owner may close or destroy the layer
        // inside it. The state stays Established after the close event, so Receive can still empty
        // the engine.
        const Guard guard = Hold();
        if (SSL_pending(m_impl->ssl) > 0 || BIO_ctrl_pending(m_impl->in) > 0)
        {
            TriggerEvent(kSocketEventRead, 0);
            if (!guard.Alive() || m_state != State::Established || m_impl->closeReported)
                break;
        }
        m_impl->closeReported = true;
        TriggerEvent(kSocketEventClose, error);
        break;
    }
    default:
        break;
    }
}

void TlsLayer::OnPostedEvent(uint32_t event)
{
    // The connection may have failed or been closed between the posting and this call.
    if (event == kSocketEventRead && m_state == State::Established)
        NotifyReadable();
}

int TlsLayer::Send(const void* data, int size)
{
    if (m_state != State::Established || m_impl->closeReported)
    {
        SetLastError(ENOTCONN);
        return -1;
    }
    if (size <= 0)
        return 0;
    // Tested before the write, so the backlog can pass the limit by one write: with exactly 256 KB
    // waiting, the next Send is still taken.
    if (m_impl->outgoing.size() > kMaxOutgoing)
    {
        m_owesSendEvent = true;
        SetLastError(EWOULDBLOCK);
        return -1;
    }
    ERR_clear_error();
    // The engine writes to memory, so a slow network shows in outgoing and not in this result.
    // Bytes counted as written may still wait there.
    const int written = SSL_write(m_impl->ssl, data, size);
    if (written <= 0 || !Flush())
    {
        SetLastError(ECONNRESET);
        return -1;
    }
    return written;
}

// Gives the number of bytes read, 0 once the server has ended the TLS connection in order, or -1
// with the reason in the last error; EWOULDBLOCK means that nothing is there yet.
int TlsLayer::Receive(void* buffer, int size)
{
    if (m_state != State::Established)
    {
        SetLastError(ENOTCONN);
        return -1;
    }
    if (size <= 0)
        return 0;
    ERR_clear_error();
    const int got = SSL_read(m_impl->ssl, buffer, size);
    const int error = got > 0 ? SSL_ERROR_NONE : SSL_get_error(m_impl->ssl, got);
    if (!Flush())
    {
        SetLastError(ECONNRESET);
        return -1;
    }
    if (got > 0)
    {
        // more may be waiting in the engine: tell the owner once it returns
        if (SSL_pending(m_impl->ssl) > 0 || BIO_ctrl_pending(m_impl->in) > 0)
            PostEvent(kSocketEventRead);
        return got;
    }
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
    {
        SetLastError(EWOULDBLOCK);
        return -1;
    }
    if (error == SSL_ERROR_ZERO_RETURN)
        return 0;
    SetLastError(ECONNRESET);
    return -1;
}

void TlsLayer::Close()
{
    if (m_impl->ssl && m_state == State::Established)
    {
        ERR_clear_error();
        // Tells the server that the stream ends here on purpose. One attempt is made to send this,
        // without waiting for the server's own notice.
        SSL_shutdown(m_impl->ssl);
        Flush();
    }
    m_impl->FreeConnection();
    // Set before CloseNext, so a close event that comes up from below during it is ignored and a
    // late certificate answer is refused.
    m_state = State::Closed;
    m_requestId = 0;
    m_owesSendEvent = false;
    CloseNext();
}
} // namespace platform
