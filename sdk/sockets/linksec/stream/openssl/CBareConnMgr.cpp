/*
 * Builds and runs the OpenSSL client context behind the TLS connections. create makes a manager
 * held by a shared pointer, and _initialize starts the library and, under the lock, has
 * _makeContext configure one SSL_CTX with _verifyCallback as its chain verifier. createConnection
 * takes an SSL object from that context under the lock, then binds it to a new CBareConn outside
 * the lock, freeing it through _freeSsl when binding fails. During each handshake OpenSSL calls
 * _verifyCallback, which encodes the peer chain once and asks both the embedded roots and the
 * operating system, each through its own trust cache. _cleanup, which the destructor also runs,
 * frees the context and ends the manager for good.
 */
#include "sockets/linksec/stream/openssl/CBareConnMgr.h"

#include <openssl/crypto.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <climits>
#include <list>
#include <new>
#include <utility>

#include "qdrt/certs/QDCertVerifierOS.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/crypto/OpensslErrors.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/strings/QDAsciiString.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDMutexLock.h"
#include "sockets/linksec/LinkSecPrefix.h"
#include "sockets/linksec/stream/openssl/CBareConnNameCheckers.h"
#include "sockets/linksec/stream/openssl/CChainTrustCache.h"
#include "sockets/linksec/stream/openssl/CLibraryUtils.h"
#include "sockets/linksec/stream/openssl/CScopeTrace.h"

namespace linksec::stream::openssl {

namespace {

using kelcrypto::openssl::appendOpensslErrors;

// The operating system's verifier with the TLS server policy.
constexpr uint32_t kOsPolicySslServer = 2;
// The only group for ephemeral keys: NIST P-256.
constexpr char kEphemeralGroups[] = "P-256";

// How long every certificate of certs stays valid, in ms, at most as long as a trust cache keeps an
// acceptance; 0 when one has ended or its end cannot be read.
uint32_t validityLeftMs(STACK_OF(X509) * certs) {
    // A null stack counts as empty, and an empty chain gives 0 at the end because count must be
    // positive.
    const int count = certs != nullptr ? sk_X509_num(certs) : 0;
    // Starting at the cache lifetime means the result never exceeds it, however long the
    // certificates last.
    int64_t left = CChainTrustCache::kLifetimeMs;
    for (int index = 0; index < count; ++index) {
        int days = 0;
        int seconds = 0;
        // With a null start time, ASN1_TIME_diff measures from now to the certificate's notAfter,
        // so the difference is negative once that moment has passed. Any unreadable time makes the
        // whole answer 0.
        if (ASN1_TIME_diff(&days, &seconds, nullptr, X509_get0_notAfter(sk_X509_value(certs, index))) != 1) {
            return 0;
        }
        // For example, 2 days and 100 seconds left gives (2·86400 + 100)·1000 = 172,900,000 ms,
        // which is then capped by the lifetime and by earlier certificates.
        left = std::min<int64_t>(left, (int64_t{days} * 86400 + seconds) * 1000);
    }
    // A zero or negative minimum means some certificate has already ended, so nothing may be
    // cached.
    return count > 0 && left > 0 ? static_cast<uint32_t>(left) : 0;
}

}  // namespace

// The library manager is taken at construction, so _initialize can check that it is started before
// touching OpenSSL.
CBareConnMgr::CBareConnMgr() : _libraryMgr(kelcrypto::openssl::LibraryMgr::getInstance()) {
    CScopeTrace trace("%s", "linksec::stream::openssl::CBareConnMgr::CBareConnMgr()");
}

CBareConnMgr::~CBareConnMgr() {
    CScopeTrace trace("%s", "virtual linksec::stream::openssl::CBareConnMgr::~CBareConnMgr()");
    (void)_cleanup();
}

QDResult CBareConnMgr::create(int32_t mode, const QDMemBlock& sessionIdContext,
                              const QDMemBlock& trustedRoots, bool testMode, bool useSessionIdContext,
                              std::shared_ptr<IBareConnMgr>& out) {
    // Only the client mode is accepted; any other value is refused before anything is built.
    if (mode != static_cast<int32_t>(kModeClient)) {
        return QD_ERROR_RETURNED(QDError::eBadParameter);
    }
    // The manager must be owned by a shared pointer because _makeConnection calls shared_from_this
    // on it.
    std::shared_ptr<CBareConnMgr> manager(new (std::nothrow) CBareConnMgr());
    if (manager == nullptr) {
        return LINKSEC_FAILURE(QDError::eNoMemory);
    }
    // On failure the new manager is dropped here. Its destructor calls _cleanup again, which finds
    // _context already null.
    QD_RETURN_IF_ERROR(manager->_initialize(sessionIdContext, trustedRoots, testMode, useSessionIdContext));
    out = std::move(manager);
    return QDError::eNoError;
}

QDResult CBareConnMgr::createConnection(const QDMemBlock& serverId, const QDString& hostName,
                                        std::shared_ptr<IConnection>& out) {
    SSL* ssl = nullptr;
    {
        // The check and SSL_new share the lock, so _cleanup cannot free the context between them.
        QDMutexLock lock(_mutex);
        if (!_initialised || _cleanedUp) {
            return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
        }
        ssl = SSL_new(_context);
    }
    if (ssl == nullptr) {
        return appendOpensslErrors(LINKSEC_FAILURE(QDError::eNoMemory));
    }
    // Outside the manager's lock: a connection takes its own lock first and the manager's inside it
    // when it releases its SSL object, so holding the manager's while binding one would invert that
    // order. The SSL object keeps the context alive meanwhile.
    QDResult made = _makeConnection(ssl, serverId, hostName, out);
    // A failed bind leaves out unset, and the SSL object is released through the same locked path
    // that connections use.
    if (made._isQDResultError()) {
        _freeSsl(ssl);
    }
    return made;
}

uint32_t CBareConnMgr::getMode() {
    QDMutexLock lock(_mutex);
    return _mode;
}

QDResult CBareConnMgr::getLibraryVersion(QDString& out) {
    const char* version = OpenSSL_version(OPENSSL_VERSION);
    QD_REQUIRE(version != nullptr);
    QD_RETURN_IF_ERROR(out.assign(version));
    return QDError::eNoError;
}

QDResult CBareConnMgr::_initialize(const QDMemBlock& sessionIdContext, const QDMemBlock& trustedRoots,
                                   bool testMode, bool useSessionIdContext) {
    if (!_libraryMgr->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // Any failure to start is reported as a broken precondition that wraps OpenSSL's own result.
    QDResult started = CLibraryUtils::initializeLibrary();
    if (started.getCode() != QDError::eNoError) {
        return QDResult(started, QDError::ePreconditionFailed, QD_LOCATION);
    }

    QDMutexLock lock(_mutex);
    // A second set-up, or a set-up after cleanup, is refused with the manager left unchanged.
    if (_initialised || _cleanedUp) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    QDResult made = _makeContext(sessionIdContext, trustedRoots, useSessionIdContext);
    // Cleaning up on failure frees a half-built context and sets _cleanedUp, so this manager can
    // never be set up again.
    if (made._isQDResultError()) {
        (void)_cleanup();
        return QD_ERROR_RETURNED(made);
    }
    // These fields are set only after the context is fully configured, so createConnection never
    // sees a partial context.
    _initialised = true;
    _mode = kModeClient;
    if (testMode) {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, "%s %s", kLogPrefix,
                      "LinkSec TEST MODE: Certificate common name checking turned off...");
    }
    return QDError::eNoError;
}

QDResult CBareConnMgr::_makeContext(const QDMemBlock& sessionIdContext, const QDMemBlock& trustedRoots,
                                    bool useSessionIdContext) {
    _context = SSL_CTX_new(TLS_client_method());
    if (_context == nullptr) {
        return appendOpensslErrors(LINKSEC_FAILURE(QDError::eSomeError));
    }
    // Setting the minimum and the maximum to the same version pins every connection to TLS 1.2.
    if (SSL_CTX_set_min_proto_version(_context, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_max_proto_version(_context, TLS1_2_VERSION) != 1) {
        return appendOpensslErrors(LINKSEC_FAILURE(QDError::eSomeError));
    }
    if (SSL_CTX_set1_groups_list(_context, kEphemeralGroups) != 1 ||
        SSL_CTX_set_cipher_list(_context, kCipherList) != 1) {
        return appendOpensslErrors(LINKSEC_FAILURE(QDError::eUnexpected));
    }
    // SSL_MODE_ENABLE_PARTIAL_WRITE lets a write report success after only part of its buffer is
    // sent.
    SSL_CTX_set_options(_context, SSL_OP_DONT_INSERT_EMPTY_FRAGMENTS | SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_mode(_context, SSL_MODE_ENABLE_PARTIAL_WRITE);
    // With SSL_VERIFY_PEER, a verification answer of 0 from the callback below fails the
    // handshake.
    SSL_CTX_set_verify(_context, SSL_VERIFY_PEER, nullptr);
    // OpenSSL calls it in place of its own chain verification. The embedded roots never change once
    // added, so their verdicts hold for the context's life.
    SSL_CTX_set_cert_verify_callback(_context, &CBareConnMgr::_verifyCallback, &_embeddedVerdicts);
    if (useSessionIdContext) {
        // A size beyond what an unsigned int holds is cut to a size OpenSSL refuses as well.
        const auto size = static_cast<unsigned int>(std::min<size_t>(sessionIdContext.getSize(), UINT_MAX));
        if (SSL_CTX_set_session_id_context(_context, sessionIdContext.getData(), size) != 1) {
            return appendOpensslErrors(LINKSEC_FAILURE(QDError::eBadParameter));
        }
        // The session time-out is set only when a session id context is in use.
        SSL_CTX_set_timeout(_context, kSessionTimeoutSeconds);
    }
    // If adding the roots fails, the context stays in _context, and the caller's cleanup frees it.
    QD_RETURN_IF_ERROR(CLibraryUtils::addTrustedCerts(trustedRoots, _context));
    return QDError::eNoError;
}

QDResult CBareConnMgr::_makeConnection(SSL* ssl, const QDMemBlock& serverId, const QDString& hostName,
                                       std::shared_ptr<IConnection>& out) {
    std::shared_ptr<CBareConn> connection(new (std::nothrow) CBareConn());
    if (connection == nullptr) {
        return LINKSEC_FAILURE(QDError::eNoMemory);
    }
    QDAsciiString host;
    QD_RETURN_IF_ERROR(host.assign(hostName));
    std::shared_ptr<CBareConn::ICertNameChecker> checker;
    // An empty host falls back to accepting any name under the service domain suffix.
    if (host.isEmpty() == QDStatus::eYes) {
        checker.reset(new (std::nothrow) CBareConn::DefaultNameChecker(QDAsciiString(kServiceDomainSuffix)));
    } else {
        checker.reset(new (std::nothrow) CBareConn::HostNameChecker(host));
    }
    if (checker == nullptr) {
        return LINKSEC_FAILURE(QDError::eNoMemory);
    }
    // Passing shared_from_this gives the connection a reference to this manager, which keeps the
    // context alive for as long as the connection exists.
    QD_RETURN_IF_ERROR(connection->init(shared_from_this(), serverId, _mode, std::move(checker), ssl));
    out = std::move(connection);
    return QDError::eNoError;
}

void CBareConnMgr::_freeSsl(SSL*& ssl) {
    QDMutexLock lock(_mutex);
    // The null check and the reset make a second release of the same pointer do nothing.
    if (ssl != nullptr) {
        SSL_free(ssl);
        ssl = nullptr;
    }
}

QDResult CBareConnMgr::_cleanup() {
    CScopeTrace trace("%s", "QDResult linksec::stream::openssl::CBareConnMgr::_cleanup()");
    QDMutexLock lock(_mutex);
    // The null check makes a repeated cleanup harmless, as happens when a failed set-up is
    // followed by the destructor.
    if (_context != nullptr) {
        SSL_CTX_free(_context);
        _context = nullptr;
    }
    _cleanedUp = true;
    return QDError::eNoError;
}

int CBareConnMgr::_verifyCallback(X509_STORE_CTX* storeCtx, void* embeddedVerdicts) {
    // The chain is encoded once, so both verifications and both caches work from the same DER and
    // key.
    const PeerChain chain = _encodePeerChain(storeCtx);
    // Only 1 is a verified chain: OpenSSL answers negative numbers for internal failures.
    const int embedded =
        _verifyWithEmbeddedRoots(storeCtx, chain, *static_cast<CChainTrustCache*>(embeddedVerdicts));
    // The operating system is asked even after the embedded roots accept, so the statistics line
    // always carries both answers.
    QDResult os = _verifyWithOs(storeCtx, chain);
    const bool osOk = !os._isQDResultError();
    // If the embedded roots accept, the answer is 1. If they fail and the operating system
    // accepts, it is 1 with the store error cleared. Only when both fail is it 0.
    int answer = 1;
    if (!osOk) {
        appendOpensslErrors(LINKSEC_FAILURE(QDSecurityError::eBadCertificate)).logInfo("%s", kLogPrefix);
        os.logInfo("%s",
                   "Certificate verification using OS Certificate Store failed with error.  Logging peer "
                   "certificate....");
    }
    // Any value other than 1 counts as failure here, including OpenSSL's negative internal
    // failures.
    if (embedded != 1) {
        QDResult local = appendOpensslErrors(LINKSEC_FAILURE(QDSecurityError::eBadCertificate));
        local.appendText("%s", X509_verify_cert_error_string(X509_STORE_CTX_get_error(storeCtx)));
        local.logInfo("%s", kLogPrefix);
        QDLogger::log(
            QDLogLevel::eInfo, nullptr, nullptr, "%s",
            "Certificate verification using Local Certificate Store failed with error.  Logging peer "
            "certificate....");
        if (!osOk) {
            _logPeerCertificate(X509_STORE_CTX_get0_cert(storeCtx));
            answer = 0;
        } else {
            // The connection's verification result then reads as success.
            X509_STORE_CTX_set_error(storeCtx, X509_V_OK);
        }
    }
    // For example, "EmbCert-OSCert 1 0" means the embedded roots accepted the chain and the
    // operating system refused it.
    QDLogger::log(QDLogLevel::eStatistics, nullptr, nullptr, "EmbCert-OSCert %d %d", embedded, osOk ? 1 : 0);
    return answer;
}

CBareConnMgr::PeerChain CBareConnMgr::_encodePeerChain(X509_STORE_CTX* storeCtx) {
    PeerChain chain;
    // A null store context leaves keyed false, so neither cache is consulted, and _verifyWithOs
    // returns this error.
    if (storeCtx == nullptr) {
        chain.encoded = appendOpensslErrors(LINKSEC_FAILURE(QDError::eNullPointer));
        return chain;
    }
    chain.encoded = _certificateToDer(X509_STORE_CTX_get0_cert(storeCtx), chain.leaf);
    if (chain.encoded._isQDResultError()) {
        return chain;
    }
    bool whole = true;
    STACK_OF(X509)* sent = X509_STORE_CTX_get0_untrusted(storeCtx);
    const int count = sent != nullptr ? sk_X509_num(sent) : 0;
    // Index 0 is passed over; the certificates from index 1 on are the ones after the leaf.
    for (int index = 1; index < count; ++index) {
        std::shared_ptr<QDMemBlock> der(new (std::nothrow) QDMemBlock());
        if (der != nullptr && !_certificateToDer(sk_X509_value(sent, index), *der)._isQDResultError()) {
            chain.intermediates.push_back(std::move(der));
        } else {
            // A certificate that cannot be encoded or stored is left out and makes the chain
            // unkeyed, so its verdict is never cached.
            whole = false;
        }
    }
    // keyOf can also fail, which leaves the chain unkeyed as well.
    chain.keyed = whole && CChainTrustCache::keyOf(chain.leaf, chain.intermediates, chain.key);
    return chain;
}

int CBareConnMgr::_verifyWithEmbeddedRoots(X509_STORE_CTX* storeCtx, const PeerChain& chain,
                                           CChainTrustCache& verdicts) {
    // A cache hit skips X509_verify_cert entirely, so the store context's error is left as it was.
    if (chain.keyed && verdicts.isTrusted(chain.key)) {
        return 1;
    }
    const int embedded = X509_verify_cert(storeCtx);
    if (embedded == 1 && chain.keyed) {
        // The chain verified includes the root it ends at, whose end bounds the verdict as well.
        verdicts.rememberTrusted(chain.key, validityLeftMs(X509_STORE_CTX_get0_chain(storeCtx)));
    }
    return embedded;
}

QDResult CBareConnMgr::_verifyWithOs(X509_STORE_CTX* storeCtx, const PeerChain& chain) {
    QD_RETURN_IF_ERROR(chain.encoded);
    // The operating system's verdicts live in their own cache, apart from the context's
    // embedded-root cache.
    CChainTrustCache& verdicts = CChainTrustCache::ofOsStore();
    if (chain.keyed && verdicts.isTrusted(chain.key)) {
        return QDError::eNoError;
    }

    std::shared_ptr<certs::ICertVerifier> verifier;
    // An error in creation is only logged; verification goes on whenever a verifier was still
    // produced, and a missing verifier is reported as a lack of memory.
    QDResult created = certs::QDCertVerifierOS::create(kOsPolicySslServer, kOsPolicySslServer, verifier);
    if (created._isQDResultError()) {
        created.logWarning("%s", kLogPrefix);
    }
    if (verifier == nullptr) {
        return LINKSEC_FAILURE(QDError::eNoMemory);
    }
    QDMemReader reader(chain.leaf);
    QDResult verdict = verifier->verify(reader, QDString(), chain.intermediates);
    if (chain.keyed && !verdict._isQDResultError()) {
        // Here the bound comes from the chain the peer sent, not from a verified chain that ends
        // at a root as in the embedded case.
        verdicts.rememberTrusted(chain.key, validityLeftMs(X509_STORE_CTX_get0_untrusted(storeCtx)));
    }
    return verdict;
}

QDResult CBareConnMgr::_certificateToDer(X509* cert, QDMemBlock& out) {
    if (cert == nullptr) {
        return appendOpensslErrors(LINKSEC_FAILURE(QDError::eNullPointer));
    }
    // The first call only measures the encoding. The second call writes it, advancing cursor,
    // which is a separate copy so that out keeps its start.
    const int length = i2d_X509(cert, nullptr);
    if (length <= 0) {
        return appendOpensslErrors(LINKSEC_FAILURE(QDError::eUnexpected));
    }
    const QDResultCode sized = out.setSize(static_cast<size_t>(length));
    if (QDResult(sized)._isQDResultError()) {
        return QD_ERROR_RETURNED(sized);
    }
    unsigned char* cursor = out.getData();
    if (i2d_X509(cert, &cursor) <= 0) {
        return appendOpensslErrors(LINKSEC_FAILURE(QDError::eBadFormat));
    }
    return QDError::eNoError;
}

void CBareConnMgr::_logPeerCertificate(X509* cert) {
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "%s",
                  "-------------------- Begin Peer Certificate ----------------------");
    _logCertificate(cert);
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "%s",
                  "-------------------- End Peer Certificate ------------------------");
}

void CBareConnMgr::_logCertificate(X509* cert) {
    if (cert == nullptr) {
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "%s", "******** nullptr Certificate ********");
        return;
    }
    QDString text;
    // If the text cannot be made, the failure is logged in place of the certificate.
    QDResult made = CLibraryUtils::getCertificateText(cert, text);
    if (made._isQDResultError()) {
        made.logInfo("%s", kLogPrefix);
        return;
    }
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "%s", text.c_str());
}

}  // namespace linksec::stream::openssl
