#include "sockets/linksec/stream/openssl/CBareConn.h"

#include <openssl/err.h>
#include <openssl/x509.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/OpensslErrors.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "qdrt/threads/QDMutexLock.h"
#include "sockets/linksec/LinkSecPrefix.h"
#include "sockets/linksec/stream/openssl/CBareConnMgr.h"
#include "sockets/linksec/stream/openssl/CBareConnNameCheckers.h"
#include "sockets/linksec/stream/openssl/LinkSecBio.h"

namespace linksec::stream::openssl {

namespace {

using kelcrypto::openssl::appendOpensslErrors;

struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// OpenSSL's read state while a record's header has come and its body is still to come.
constexpr char kReadingBody[] = "RB";

// Room for the subject's common name in the refusal text, terminator included: 1000 bytes.
constexpr int kCommonNameBytes = 1000;

// Empties this thread's OpenSSL error queue before an SSL call, so that SSL_get_error judges that
// call alone. It looks first: emptying walks every slot of the queue even when it holds nothing,
// and the data path does it for every record.
void clearOpensslErrors() {
    if (ERR_peek_error() != 0) {
        ERR_clear_error();
    }
}

// The answer of an SSL call after a close notification (2014) or another failure (code), with the
// OpenSSL errors.
QDResult ioFailure(SSL* ssl, int answer, QDResultCode code) {
    if (SSL_get_error(ssl, answer) == SSL_ERROR_ZERO_RETURN) {
        return appendOpensslErrors(LINKSEC_FAILURE(QDError::eEnd));
    }
    return appendOpensslErrors(LINKSEC_FAILURE(code));
}

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

CBareConn::CBareConn() = default;

CBareConn::~CBareConn() {
    (void)_cleanup();
}

QDResult CBareConn::init(std::shared_ptr<CBareConnMgr> mgr, const QDMemBlock& serverId, uint32_t role,
                         std::shared_ptr<ICertNameChecker> checker, SSL* connContext) {
    QD_CHECK_PARAMETER(connContext);
    QD_CHECK_PARAMETER(mgr);
    QD_CHECK_PARAMETER(checker);
    QDMutexLock lock(_mutex);
    QD_CHECK_STATE(_connState == eNotInit);
    QD_RETURN_IF_ERROR(_serverId.assign(serverId.getData(), serverId.getSize()));
    if (linkSecBioAttach(connContext, &_callback) != 1) {
        QDResult failed = appendOpensslErrors(LINKSEC_FAILURE(QDError::eUnexpected));
        (void)_cleanup();
        return failed;
    }
    _ssl = connContext;
    _checker = std::move(checker);
    _role = role;
    _manager = std::move(mgr);
    _connState = eHandshake;
    return QDError::eNoError;
}

QDResultCode CBareConn::protect(QDMemReader& plain, QDMemWriter& records) {
    size_t taken = 0;
    const QDResultCode code = protectBytes(plain.getCurrent(), plain.getRemaining(), records, taken);
    // Never more than the reader holds, so it cannot refuse to move on.
    (void)plain.skip(taken);
    return code;
}

QDResultCode CBareConn::protectBytes(const uint8_t* plain, size_t length, QDMemWriter& records,
                                     size_t& taken) {
    taken = 0;
    QDMutexLock lock(_mutex);
    if (_connState != eDataTransfer) {
        return QDError::ePreconditionFailed;
    }
    _callback.setOutput(&records);
    QDResult result = QDError::eNoError;
    while (taken < length) {
        _callback.clearProgress();
        clearOpensslErrors();
        // Partial-write mode lets OpenSSL take fewer bytes than offered; the loop offers the rest.
        const int offered = static_cast<int>(std::min<size_t>(length - taken, INT_MAX));
        const int written = SSL_write(_ssl, plain + taken, offered);
        if (written <= 0) {
            result = ioFailure(_ssl, written, QDError::eUnexpected);
            break;
        }
        taken += static_cast<size_t>(written);
    }
    return _endDataOperation(result);
}

QDResultCode CBareConn::process(QDMemReader& records, QDMemWriter& plain, QDMemWriter& toSend) {
    QDMutexLock lock(_mutex);
    if (_connState != eDataTransfer) {
        return QDError::ePreconditionFailed;
    }
    _callback.setInput(&records);
    _callback.setOutput(&toSend);
    uint8_t decoded[kReadStepBytes];
    QDResult result = QDError::eNoError;
    for (;;) {
        size_t got = 0;
        result = _readPlain(decoded, kReadStepBytes, got);
        const QDResultCode appended = got > 0 ? plain.writeBytes(decoded, got) : QDError::eNoError;
        if (appended != QDError::eNoError) {
            result = QD_ERROR_RETURNED(appended);
            break;
        }
        if (result._isQDResultError() || got < kReadStepBytes) {
            break;
        }
    }
    if (!result._isQDResultError() && !_callback.isInputConsumed()) {
        result = QD_ERROR_OCCURRED(QDError::eUnexpected);
    }
    _noteBufferedInput();
    return _endDataOperation(result);
}

QDResultCode CBareConn::processInto(QDMemReader& records, uint8_t* plain, size_t length, size_t& got,
                                    QDMemWriter& toSend) {
    got = 0;
    QDMutexLock lock(_mutex);
    if (_connState != eDataTransfer) {
        return QDError::ePreconditionFailed;
    }
    _callback.setInput(&records);
    _callback.setOutput(&toSend);
    QDResult result = _readPlain(plain, length, got);
    if (!result._isQDResultError() && got < length && !_callback.isInputConsumed()) {
        result = QD_ERROR_OCCURRED(QDError::eUnexpected);
    }
    _noteBufferedInput();
    return _endDataOperation(result);
}

bool CBareConn::hasBufferedInput() {
    return _bufferedInput.load(std::memory_order_relaxed);
}

QDResult CBareConn::handshake(QDMemReader& received, QDMemWriter& toSend) {
    QDMutexLock lock(_mutex);
    if (_connState != eHandshake) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    _callback.setInput(&received);
    _callback.setOutput(&toSend);
    _callback.clearProgress();
    clearOpensslErrors();
    QDResult result = _handshakeStep();
    _callback.clear();
    if (result.getCode() == QDError::eNoError) {
        _connState = eDataTransfer;
    } else if (result.getCode() != QDError::eIncomplete) {
        _settle(result);
    }
    return result;
}

QDResult CBareConn::shutdown(QDMemWriter& toSend) {
    QDMutexLock lock(_mutex);
    QD_CHECK_STATE(_connState == eHandshake || _connState == eDataTransfer || _connState == eClosed);
    QDResult result = QDError::eNoError;
    if (_connState != eClosed) {
        _callback.setOutput(&toSend);
        clearOpensslErrors();
        // 0: our close notification is out and the peer's is still to come, which is all a client
        // that is going away waits for.
        if (SSL_shutdown(_ssl) != 0) {
            result = appendOpensslErrors(LINKSEC_FAILURE(QDError::eUnexpected));
        }
        _callback.clear();
    }
    _connState = eClosed;
    _bufferedInput.store(false, std::memory_order_relaxed);
    return result;
}

QDResult CBareConn::isPeerNameVerified(bool& out) {
    QDMutexLock lock(_mutex);
    if (_connState != eDataTransfer) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    out = _peerNameVerified;
    return QDError::eNoError;
}

QDResult CBareConn::isSessionReused() {
    QDMutexLock lock(_mutex);
    if (_connState != eDataTransfer) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    return SSL_session_reused(_ssl) != 0 ? QDStatus::eYes : QDStatus::eNo;
}

QDResult CBareConn::getProtocolVersion(uint32_t& out) {
    QDMutexLock lock(_mutex);
    if (_connState != eDataTransfer) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    const char* version = SSL_get_version(_ssl);
    if (startsWith(version, "SSLv2")) {
        out = 20;
    } else if (startsWith(version, "SSLv3")) {
        out = 30;
    } else if (startsWith(version, "TLSv1")) {
        // TLS 1.0, 1.1 and 1.2 alike.
        out = 31;
    } else if (startsWith(version, "unknown")) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    } else {
        return QD_ERROR_OCCURRED(QDError::eUnexpected);
    }
    return QDError::eNoError;
}

uint32_t CBareConn::getRole() {
    QDMutexLock lock(_mutex);
    return _role;
}

const char* CBareConn::getCipherName() {
    QDMutexLock lock(_mutex);
    if (_connState != eDataTransfer) {
        return nullptr;
    }
    return SSL_CIPHER_get_name(SSL_get_current_cipher(_ssl));
}

QDResult CBareConn::_handshakeStep() {
    int answer = 0;
    if (_role == kRoleClient) {
        const QDAsciiString serverName = _checker->getServerName();
        if (SSL_in_before(_ssl) && serverName.isEmpty() != QDStatus::eYes) {
            QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "setting SNI host name to %s",
                          serverName.c_str());
            if (SSL_set_tlsext_host_name(_ssl, serverName.c_str()) != 1) {
                return appendOpensslErrors(LINKSEC_FAILURE(QDError::eSomeError));
            }
        }
        answer = SSL_connect(_ssl);
    } else if (_role == kRoleServer) {
        answer = SSL_accept(_ssl);
    } else {
        return QD_ERROR_OCCURRED(QDError::eUnexpected);
    }
    if (answer > 0) {
        QD_RETURN_IF_ERROR(_verifyPeerName());
        return QDError::eNoError;
    }
    switch (SSL_get_error(_ssl, answer)) {
        case SSL_ERROR_WANT_READ:
        case SSL_ERROR_WANT_WRITE:
            // Whatever OpenSSL had to say is in toSend already.
            return QDError::eIncomplete;
        case SSL_ERROR_ZERO_RETURN:
            return appendOpensslErrors(LINKSEC_FAILURE(QDError::eEnd));
        default:
            break;
    }
    // The manager's verification refused the chain when OpenSSL reports a failed verification.
    const unsigned long oldest = ERR_peek_error();
    if (ERR_GET_LIB(oldest) == ERR_LIB_SSL && ERR_GET_REASON(oldest) == SSL_R_CERTIFICATE_VERIFY_FAILED) {
        return appendOpensslErrors(LINKSEC_FAILURE(QDSecurityError::eBadCertificate));
    }
    // A failing transport (SSL_ERROR_SYSCALL) included: the bytes will not come.
    return appendOpensslErrors(LINKSEC_FAILURE(QDError::eSomeError));
}

QDResult CBareConn::_verifyPeerName() {
    _peerNameVerified = false;
    if (SSL_get_verify_result(_ssl) != X509_V_OK) {
        return appendOpensslErrors(LINKSEC_FAILURE(QDSecurityError::eBadCertificate));
    }
    X509Ptr certificate(SSL_get1_peer_certificate(_ssl));
    if (certificate == nullptr) {
        if (_role == kRoleServer) {
            // A client need not present a certificate.
            return QDError::eNoError;
        }
        return QDResult(QDSecurityError::eBadCertificate, "%s %s : Server did not present a certificate.",
                        kLogPrefix, QD_LOCATION_TEXT);
    }
    X509_NAME* subject = X509_get_subject_name(certificate.get());
    if (subject == nullptr) {
        return appendOpensslErrors(LINKSEC_FAILURE(QDSecurityError::eBadCertificate));
    }
    QDResult named = _checker->check(certificate.get());
    if (named.getCode() != QDError::eNoError) {
        // The common name names the certificate in the text, whichever of its names were tried.
        char commonName[kCommonNameBytes] = "";
        (void)X509_NAME_get_text_by_NID(subject, NID_commonName, commonName, kCommonNameBytes);
        return QD_ERROR_RETURNED(
            QDResult(named.getCode(), "Invalid certificate common name <%s>.", commonName));
    }
    _peerNameVerified = true;
    return QDError::eNoError;
}

QDResult CBareConn::_readPlain(uint8_t* plain, size_t length, size_t& got) {
    got = 0;
    while (got < length) {
        _callback.clearProgress();
        clearOpensslErrors();
        const int offered = static_cast<int>(std::min<size_t>(length - got, INT_MAX));
        const int read = SSL_read(_ssl, plain + got, offered);
        if (read > 0) {
            got += static_cast<size_t>(read);
            // With every record byte taken and nothing held inside OpenSSL, a further read could
            // only come back empty: one read per response instead of two.
            if (_callback.isInputConsumed() && SSL_has_pending(_ssl) == 0) {
                break;
            }
            continue;
        }
        if (SSL_get_error(_ssl, read) != SSL_ERROR_WANT_READ) {
            return ioFailure(_ssl, read, QDError::eUnexpected);
        }
        // A read that took bytes may have completed a record that carried no data; only a read that
        // found nothing new means every complete record has been decoded.
        if (!_callback.hasProgress()) {
            break;
        }
    }
    return QDError::eNoError;
}

void CBareConn::_noteBufferedInput() {
    // OpenSSL keeps a record's bytes in its read buffer until the record is whole, except for the
    // header, which it takes off the buffer once it is complete: a record whose header alone came
    // shows only in the read state, "RB" while the body is still to come.
    _bufferedInput.store(
        SSL_has_pending(_ssl) != 0 || std::strcmp(SSL_rstate_string(_ssl), kReadingBody) == 0,
        std::memory_order_relaxed);
}

QDResultCode CBareConn::_endDataOperation(const QDResult& result) {
    _callback.clear();
    _settle(result);
    if (result._isQDResultError() && result.getCode() != QDError::eEnd) {
        result.logWarning("%s", kLogPrefix);
    }
    return result.getCode();
}

void CBareConn::_settle(const QDResult& result) {
    if (result.getCode() == QDError::eEnd) {
        _connState = eClosed;
    } else if (result._isQDResultError()) {
        _connState = eFailed;
    }
    if (_connState != eDataTransfer) {
        _bufferedInput.store(false, std::memory_order_relaxed);
    }
}

QDResult CBareConn::_cleanup() {
    QDMutexLock lock(_mutex);
    if (_manager != nullptr && _ssl != nullptr) {
        _manager->_freeSsl(_ssl);
    }
    _connState = eReleased;
    _bufferedInput.store(false, std::memory_order_relaxed);
    return QDError::eNoError;
}

}  // namespace linksec::stream::openssl
