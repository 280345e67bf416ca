// The TLS context manager: owns one OpenSSL client context and makes the TLS connections
// (CBareConn) that run on it. Set up once by create, it fixes for every connection: TLS 1.2 only,
// the twelve AES cipher suites, ephemeral ECDH on P-256, no renegotiation, and peer verification by
// which a server's chain is accepted when it verifies against the embedded trusted roots or against
// the operating system's trust store (both are always asked; each handshake logs one statistics line
// "EmbCert-OSCert <embedded> <os>"). Each connection keeps its manager alive, so the context
// outlives every connection made on it. Owned by a shared pointer. Set-up, the making of a
// connection's SSL object, its release and cleanup hold the manager's (recursive) lock, so
// connections may be made and released on any thread; a connection takes its own lock before the
// manager's, never after. The verification runs on the thread that drives a handshake and touches
// no field of the manager but the cache of its embedded roots' verdicts, which has its own lock.
#pragma once

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdint>
#include <list>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/ILibraryMgr.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/linksec/stream/IBareConnMgr.h"
#include "sockets/linksec/stream/openssl/CBareConn.h"
#include "sockets/linksec/stream/openssl/CChainTrustCache.h"

class QDString;

namespace linksec::stream::openssl {

class CBareConnMgrTestPeer;

class CBareConnMgr : public IBareConnMgr, public std::enable_shared_from_this<CBareConnMgr> {
public:
    // The mode of a client manager, which is also the role of the connections it makes.
    static constexpr uint32_t kModeClient = CBareConn::kRoleClient;
    // The session cache time-out of a context with a session id context: 3600 seconds.
    static constexpr long kSessionTimeoutSeconds = 3600;
    // The cipher suites, strongest first, each followed by ":".
    static constexpr char kCipherList[] =
        "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-AES256-SHA384:"
        "ECDHE-RSA-AES128-SHA256:ECDHE-RSA-AES256-SHA:ECDHE-RSA-AES128-SHA:AES256-GCM-SHA384:"
        "AES128-GCM-SHA256:AES256-SHA256:AES128-SHA256:AES256-SHA:AES128-SHA:";
    // The domain whose names a connection made without a host name accepts, with its leading ".".
    // The live and the test service share it.
    static constexpr char kServiceDomainSuffix[] = ".vantor.com";

    // A manager set up for client connections, in out (only on success). mode must be 2 (client):
    // 2005 "Error returned" otherwise. sessionIdContext is given to the context when
    // useSessionIdContext is set (at most 32 bytes, else 2005 with the OpenSSL errors). Every
    // currently valid PEM certificate of trustedRoots becomes a trusted root (2008 when none is).
    // testMode only logs the warning "## SLS  LinkSec TEST MODE: ..." once. 2021 when the crypto
    // library manager is not started or OpenSSL cannot start; OpenSSL's refusals of the settings
    // give 2001 or 2020 with its errors.
    static QDResult create(int32_t mode, const QDMemBlock& sessionIdContext, const QDMemBlock& trustedRoots,
                           bool testMode, bool useSessionIdContext, std::shared_ptr<IBareConnMgr>& out);

    ~CBareConnMgr() override;
    CBareConnMgr(const CBareConnMgr&) = delete;
    CBareConnMgr& operator=(const CBareConnMgr&) = delete;

    // A client connection in state eHandshake. With a host name it checks the peer's certificate
    // against that host and announces it (CBareConn::HostNameChecker); without one it accepts any
    // name of the service's domain (CBareConn::DefaultNameChecker). 2021 "Error returned" when the
    // manager is not set up or cleaned up; 2004 when an object cannot be made (with the OpenSSL
    // errors for the SSL object); a host name that is no one-byte text gives its conversion's
    // failure. A failed call leaves the manager as it was.
    QDResult createConnection(const QDMemBlock& serverId, const QDString& hostName,
                              std::shared_ptr<IConnection>& out) override;
    uint32_t getMode() override;

    // OpenSSL's version text; a missing text is a broken requirement (QDRequireException).
    static QDResult getLibraryVersion(QDString& out);

private:
    friend class CBareConn;
    friend class CBareConnMgrTestPeer;

    CBareConnMgr();

    // The whole set-up: refused with 2021, the manager unchanged, when the crypto library is not
    // started, OpenSSL does not start, or the manager is set up or cleaned up already; any later
    // failure cleans the manager up for good.
    QDResult _initialize(const QDMemBlock& sessionIdContext, const QDMemBlock& trustedRoots, bool testMode,
                         bool useSessionIdContext);
    // The context and its settings, in _context; the caller cleans up after a failure.
    QDResult _makeContext(const QDMemBlock& sessionIdContext, const QDMemBlock& trustedRoots,
                          bool useSessionIdContext);
    // A new connection over ssl, which the caller frees when this fails.
    QDResult _makeConnection(SSL* ssl, const QDMemBlock& serverId, const QDString& hostName,
                             std::shared_ptr<IConnection>& out);
    // Frees a connection's SSL object under the manager's lock; ssl becomes null. Connections release
    // their SSL object only through this.
    void _freeSsl(SSL*& ssl);
    // Frees the context; from then on the manager neither sets up nor makes connections. Always 2000.
    QDResult _cleanup();

    // The chain the peer sent, as both verifications see it: its leaf and the certificates after it in
    // DER, and the digest the trust caches know the whole chain by.
    struct PeerChain {
        QDResult encoded;                                      // the leaf's encoding
        QDMemBlock leaf;                                       // valid when encoded succeeded
        std::list<std::shared_ptr<QDMemBlock>> intermediates;  // those that could be encoded
        bool keyed = false;                                    // every certificate is in key
        CChainTrustCache::Key key{};
    };

    // OpenSSL's chain verification of every handshake: the chain against the embedded roots (whose
    // verdicts embeddedVerdicts, the context's CChainTrustCache, remembers) and against the operating
    // system's trust store; 1 (accept, the chain's error cleared) when either accepts it, else 0
    // after logging the peer's certificate.
    static int _verifyCallback(X509_STORE_CTX* storeCtx, void* embeddedVerdicts);
    // The store context's chain in DER; a certificate after the leaf that cannot be encoded is left
    // out (the chain may not need it) and leaves the chain without a key.
    static PeerChain _encodePeerChain(X509_STORE_CTX* storeCtx);
    // X509_verify_cert's answer on the store context's chain (1: verified), or 1 when the embedded
    // roots accepted this chain lately.
    static int _verifyWithEmbeddedRoots(X509_STORE_CTX* storeCtx, const PeerChain& chain,
                                        CChainTrustCache& verdicts);
    // The operating system's verdict on the chain, without a name check.
    static QDResult _verifyWithOs(X509_STORE_CTX* storeCtx, const PeerChain& chain);
    // The certificate's DER encoding into out.
    static QDResult _certificateToDer(X509* cert, QDMemBlock& out);
    static void _logPeerCertificate(X509* cert);
    static void _logCertificate(X509* cert);

    std::shared_ptr<kelcrypto::ILibraryMgr> _libraryMgr;  // the process's OpenSSL manager, held for life
    uint32_t _mode = 0;                                   // kModeClient once set up; 0 until then
    bool _initialised = false;                            // set-up has succeeded
    bool _cleanedUp = false;                              // _cleanup has run; final
    QDThreadMutex _mutex;                                 // guards every field and the context
    SSL_CTX* _context = nullptr;                          // owned; freed by _cleanup
    CChainTrustCache _embeddedVerdicts{nullptr};          // chains the embedded roots accepted lately
};

}  // namespace linksec::stream::openssl
