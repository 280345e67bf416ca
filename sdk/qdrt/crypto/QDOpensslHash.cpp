/*
 * Wraps an OpenSSL EVP digest context as an incremental hash. create builds the object and
 * initialises the context for one digest method. update feeds reader bytes into the context. final
 * writes the digest and reinitialises the context so that the next message can begin at once. Each
 * public call first requires the library manager held since construction to be started, and each
 * failure is logged through logFailure before its code is returned.
 */
#include "qdrt/crypto/QDOpensslHash.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/CryptoChecks.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/crypto/OpensslErrors.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

#include <new>
#include <utility>

namespace kelcrypto {
namespace openssl {

QDOpensslHash::QDOpensslHash() : _libraryMgr(LibraryMgr::getInstance()) {
    QD_REQUIRE(_libraryMgr->isStarted());
}

QDOpensslHash::~QDOpensslHash() {
    // Frees the context made by set-up; OpenSSL accepts null here, as for an object whose set-up
    // stopped before the context was made.
    EVP_MD_CTX_free(_context);
}

QDResult QDOpensslHash::create(const EVP_MD* hashMethod, std::shared_ptr<IHash>& out) {
    if (!LibraryMgr::getInstance()->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // nothrow new keeps an allocation failure a 2004 result; out is assigned only once set-up has
    // worked.
    std::shared_ptr<QDOpensslHash> made(new (std::nothrow) QDOpensslHash());
    if (made == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    QD_RETURN_IF_ERROR(made->_setUp(hashMethod));
    out = std::move(made);
    return QDError::eNoError;
}

QDResultCode QDOpensslHash::update(QDMemReader& input) {
    QD_REQUIRE(_libraryMgr->isStarted());
    if (_hashMethod == nullptr) {
        return logFailure(QD_ERROR_OCCURRED(QDError::eBadState));
    }
    size_t size = input.getAvailable();
    QDResult step = checkInputSize(size);
    if (!step._isQDResultError()) {
        // The size check runs first, so OpenSSL only gets a length that checkInputSize accepts.
        step = checkOpensslReturn(EVP_DigestUpdate(_context, input.getCurrent(), size));
    }
    if (step._isQDResultError()) {
        return logFailure(QD_ERROR_OCCURRED(step));
    }
    (void)input.skip(size);
    return QDError::eNoError;
}

QDResultCode QDOpensslHash::final(QDMemWriter& digest) {
    QD_REQUIRE(_libraryMgr->isStarted());
    if (_hashMethod == nullptr) {
        return logFailure(QD_ERROR_OCCURRED(QDError::eBadState));
    }
    // Reserving digestSizeBytes first gives EVP_DigestFinal_ex room to write straight into the
    // writer, e.g. 32 bytes for SHA-256.
    QDResultCode code = digest.reserve(digestSizeBytes());
    if (code != QDError::eNoError) {
        return logFailure(QD_ERROR_OCCURRED(code));
    }
    unsigned int written = 0;
    QDResult step = checkOpensslReturn(EVP_DigestFinal_ex(_context, digest.getCurrent(), &written));
    if (!step._isQDResultError()) {
        // Re-initialising with the same method readies the finished context for a new message;
        // OpenSSL allows no further updates on a finalised context without this.
        step = checkOpensslReturn(EVP_DigestInit_ex(_context, _hashMethod, nullptr));
    }
    if (step._isQDResultError()) {
        return logFailure(QD_ERROR_OCCURRED(step));
    }
    // The written count is added to the writer only after both OpenSSL steps succeed; on failure
    // the writer is not advanced.
    code = digest.advance(written, true);
    if (code != QDError::eNoError) {
        return logFailure(QD_ERROR_OCCURRED(code));
    }
    return QDError::eNoError;
}

QDResultCode QDOpensslHash::hash(QDMemReader& input, QDMemWriter& digest) {
    // final runs only after a successful update; a failure from either step is logged once more
    // here, at this location.
    QDResultCode code = update(input);
    if (code == QDError::eNoError) {
        code = final(digest);
    }
    if (code != QDError::eNoError) {
        return logFailure(QD_ERROR_OCCURRED(code));
    }
    return QDError::eNoError;
}

size_t QDOpensslHash::digestSizeBytes() const {
    QD_REQUIRE(_libraryMgr->isStarted());
    // Answers 0 rather than asking OpenSSL about a null method.
    if (!_hasHashMethod(QD_LOCATION_TEXT)) {
        return 0;
    }
    return static_cast<size_t>(EVP_MD_get_size(_hashMethod));
}

size_t QDOpensslHash::blockSizeBytes() const {
    QD_REQUIRE(_libraryMgr->isStarted());
    if (!_hasHashMethod(QD_LOCATION_TEXT)) {
        return 0;
    }
    return static_cast<size_t>(EVP_MD_get_block_size(_hashMethod));
}

QDResult QDOpensslHash::_setUp(const EVP_MD* hashMethod) {
    if (!_libraryMgr->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    QD_CHECK_PARAMETER(hashMethod);
    _context = EVP_MD_CTX_new();
    if (_context == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    _hashMethod = hashMethod;
    QDResult init = checkOpensslReturn(EVP_DigestInit_ex(_context, hashMethod, nullptr));
    if (init._isQDResultError()) {
        init.logError(nullptr);
        return init.getCode();
    }
    return QDError::eNoError;
}

bool QDOpensslHash::_hasHashMethod(const char* location) const {
    if (_hashMethod == nullptr) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                      "%s. Internal Error.  This method should not be callable until after _init() is done.",
                      location);
        return false;
    }
    return true;
}

}  // namespace openssl
}  // namespace kelcrypto
