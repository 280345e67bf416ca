/*
 * Wraps the OpenSSL setup and certificate chores of the TLS link. A runtime initializer loads
 * OpenSSL's error strings, but only when setSslLibraryInit has first stored a nonzero value.
 * addTrustedCerts walks a PEM bundle with findBlock, parses each block through a memory BIO,
 * checks its dates with checkValidity and adds it to the context's store. getCertificateText
 * renders the names and the PEM text into a memory BIO and reads them back as a string. The
 * functions that call OpenSSL first require the library manager to report it started, and
 * otherwise fail with a precondition error.
 */
#include "sockets/linksec/stream/openssl/CLibraryUtils.h"

#include <openssl/crypto.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/crypto/OpensslErrors.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDRuntimeInit.h"
#include "sockets/linksec/LinkSecPrefix.h"
#include "sockets/linksec/stream/openssl/CScopeTrace.h"

namespace linksec::stream::openssl {

namespace {

using kelcrypto::openssl::appendOpensslErrors;

// The first end marker after a begin marker closes the block, so each block found is one
// certificate.
constexpr char kBeginCertificate[] = "-----BEGIN CERTIFICATE-----";
constexpr char kEndCertificate[] = "-----END CERTIFICATE-----";
// Room for one distinguished name of the log text, terminator included: 1024 bytes.
constexpr int kNameTextBytes = 1024;

// "The TLS link starts OpenSSL itself"; 0 until the network interface sets it.
std::atomic<int32_t> gSslLibraryInit{0};

// Runs during static initialization of this file, so the registration needs no call from anywhere
// else.
const int gRuntimeInitRegistered = QDRuntimeInit::addInitializer(1, &CLibraryUtils::onRuntimeInit);

bool isOpensslStarted() {
    return kelcrypto::openssl::LibraryMgr::getInstance()->isStarted();
}

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using CertificatePtr = std::unique_ptr<X509, CertificateFree>;

// Where marker first occurs in [from, to), or to.
const uint8_t* findFirst(const uint8_t* from, const uint8_t* to, const char* marker) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(marker);
    return std::search(from, to, bytes, bytes + std::strlen(marker));
}

// Where marker last occurs in [from, to), or to.
const uint8_t* findLast(const uint8_t* from, const uint8_t* to, const char* marker) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(marker);
    return std::find_end(from, to, bytes, bytes + std::strlen(marker));
}

}  // namespace

void CLibraryUtils::setSslLibraryInit(int32_t value) {
    // Must be stored before the runtime calls onRuntimeInit; a value stored later does not change
    // initialization that has already run.
    gSslLibraryInit.store(value);
}

QDResult CLibraryUtils::onRuntimeInit() {
    if (gSslLibraryInit.load() == 0) {
        return QDError::eNoError;
    }
    QD_RETURN_IF_ERROR(initializeLibrary());
    return QDError::eNoError;
}

QDResult CLibraryUtils::initializeLibrary() {
    if (!isOpensslStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // Loads the SSL and crypto error strings; any return other than 1 is reported with the queued
    // OpenSSL errors.
    if (OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) != 1) {
        return QD_ERROR_RETURNED(appendOpensslErrors(QDError::eUnexpected));
    }
    // Seeds the default generator when it is not seeded yet; an unseeded generator fails the
    // handshake later with its own error, so the answer is of no use here.
    (void)RAND_status();
    return QDError::eNoError;
}

QDResult CLibraryUtils::addTrustedCerts(const QDMemBlock& bundle, SSL_CTX* context) {
    CScopeTrace trace("%s",
                      "static QDResult linksec::stream::openssl::CLibraryUtils::addTrustedCerts(const "
                      "QDMemBlock &, SSL_CTX *)");
    if (!isOpensslStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    uint32_t offset = 0;
    uint32_t installed = 0;
    uint32_t index = 0;
    // A do-while, so an empty bundle still makes one search, and its not-found result leads to the
    // eNotFound failure below.
    do {
        uint32_t start = 0;
        uint32_t length = 0;
        QDResult found = findBlock(bundle, offset, kBeginCertificate, kEndCertificate, false, start, length);
        // Not found ends the walk. That happens when no begin marker is left, or when a begin
        // marker has no end marker after it, in which case its text is ignored.
        if (found.getCode() == QDError::eNotFound) {
            break;
        }
        QD_RETURN_IF_ERROR(found);
        QDResult added = addTrustedCert(bundle, start, length, context);
        if (added.getCode() == QDError::eNoError) {
            ++installed;
        } else if (added.getCode() == QDSecurityError::eCertificateExpired) {
            QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                          "%s - Trusted Certificate at index %u expired.", kLogPrefix, index + 1);
        } else {
            // Any other failure, such as a block OpenSSL cannot parse, ends the whole call;
            // certificates added before it stay in the store.
            return QD_ERROR_RETURNED(added);
        }
        ++index;
        // Resumes right after the end marker: a block at 10 of length 1000 makes the next search
        // start at 1010.
        offset = start + length;
    } while (offset < bundle.getSize());

    // A bundle whose blocks all expired fails in the same way as one with no blocks.
    if (installed == 0) {
        return LINKSEC_FAILURE(QDError::eNotFound);
    }
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                  "%s - Successfully installed %u trusted certificate(s).", kLogPrefix, installed);
    return QDError::eNoError;
}

QDResult CLibraryUtils::getCertificateText(X509* certificate, QDString& out) {
    if (!isOpensslStarted() || certificate == nullptr) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (bio == nullptr) {
        return QD_ERROR_RETURNED(appendOpensslErrors(QDError::eNoMemory));
    }
    // X509_NAME_oneline writes at most kNameTextBytes, terminator included, so a longer name is
    // cut.
    char subject[kNameTextBytes];
    char issuer[kNameTextBytes];
    if (X509_NAME_oneline(X509_get_subject_name(certificate), subject, kNameTextBytes) == nullptr ||
        X509_NAME_oneline(X509_get_issuer_name(certificate), issuer, kNameTextBytes) == nullptr ||
        BIO_printf(bio.get(), "Subject Name:<%s>\nIssuer Name:<%s>\n", subject, issuer) <= 0 ||
        PEM_write_bio_X509(bio.get(), certificate) != 1) {
        return appendOpensslErrors(LINKSEC_FAILURE(QDError::eNoMemory));
    }
    QD_RETURN_IF_ERROR(readMemoryBio(bio.get(), out));
    return QDError::eNoError;
}

QDResult CLibraryUtils::findBlock(const QDMemBlock& text, uint32_t offset, const char* begin, const char* end,
                                  bool lastEnd, uint32_t& start, uint32_t& length) {
    // Sizes above UINT32_MAX are refused so that start and length always fit their uint32_t
    // results.
    QD_CHECK_PARAMETER(text.getSize() <= UINT32_MAX);
    // offset may equal the size, which gives an empty range in which any marker search finds
    // nothing.
    if (offset > text.getSize()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // The search runs over the bytes in place: nothing is copied, and a zero byte is only a byte.
    const uint8_t* const from = text.getData() + offset;
    const uint8_t* const to = text.getData() + text.getSize();
    const uint8_t* blockBegin = from;
    if (begin != nullptr) {
        blockBegin = findFirst(from, to, begin);
        if (blockBegin == to) {
            return LINKSEC_FAILURE(QDError::eNotFound);
        }
    }
    const uint8_t* blockEnd = to;
    if (end != nullptr) {
        // Example: in "xBEGINaENDbEND" with begin "BEGIN" and end "END", the block starts at 1.
        // The first end gives length 9, and lastEnd gives 13.
        const uint8_t* marker = lastEnd ? findLast(blockBegin, to, end) : findFirst(blockBegin, to, end);
        if (marker == to) {
            return LINKSEC_FAILURE(QDError::eNotFound);
        }
        blockEnd = marker + std::strlen(end);
    }
    start = static_cast<uint32_t>(blockBegin - text.getData());
    length = static_cast<uint32_t>(blockEnd - blockBegin);
    return QDError::eNoError;
}

QDResult CLibraryUtils::addTrustedCert(const QDMemBlock& bundle, uint32_t start, uint32_t length,
                                       SSL_CTX* context) {
    // length is compared with the room after start instead of being added to it, so start + length
    // cannot wrap. start is checked first, so the subtraction cannot wrap either.
    if (!isOpensslStarted() || context == nullptr || start > bundle.getSize() ||
        length > bundle.getSize() - start) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    BIO* made = nullptr;
    QD_RETURN_IF_ERROR(createMemoryBio(bundle.getData() + start, length, made));
    BioPtr bio(made);
    // Only the first certificate in the range is read; anything after it in the range is ignored.
    CertificatePtr certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (certificate == nullptr) {
        return appendOpensslErrors(LINKSEC_FAILURE(QDError::eBadFormat));
    }
    bool notValid = true;
    QD_RETURN_IF_ERROR(checkValidity(certificate.get(), notValid));
    if (notValid) {
        // A certificate before its notBefore time also lands here, since checkValidity reports it
        // as not valid.
        return LINKSEC_FAILURE(QDSecurityError::eCertificateExpired);
    }
    // OpenSSL 3 accepts a certificate that is already in the store, so a duplicate in a bundle
    // installs once and fails nothing.
    if (X509_STORE_add_cert(SSL_CTX_get_cert_store(context), certificate.get()) != 1) {
        return appendOpensslErrors(LINKSEC_FAILURE(QDError::eNoMemory));
    }
    return QDError::eNoError;
}

QDResult CLibraryUtils::checkValidity(X509* certificate, bool& notValid) {
    notValid = true;
    if (!isOpensslStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    QD_CHECK_PARAMETER(certificate != nullptr);
    // X509_cmp_current_time gives 0 for a malformed time, a positive value for a time after now
    // and a negative value otherwise.
    const int sinceBegin = X509_cmp_current_time(X509_get0_notBefore(certificate));
    if (sinceBegin == 0) {
        return appendOpensslErrors(LINKSEC_FAILURE(QDError::eBadFormat));
    }
    // Not yet valid: returns success with notValid left true.
    if (sinceBegin > 0) {
        return QDError::eNoError;
    }
    const int untilEnd = X509_cmp_current_time(X509_get0_notAfter(certificate));
    if (untilEnd == 0) {
        return appendOpensslErrors(LINKSEC_FAILURE(QDError::eBadFormat));
    }
    notValid = untilEnd < 0;
    return QDError::eNoError;
}

QDResult CLibraryUtils::createMemoryBio(const uint8_t* bytes, uint32_t length, BIO*& out) {
    // Cleared first so that a caller sees null on every failure.
    out = nullptr;
    if (!isOpensslStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // BIO_new_mem_buf takes an int length, hence this bound.
    QD_CHECK_PARAMETER(length <= static_cast<uint32_t>(INT_MAX));
    out = BIO_new_mem_buf(bytes, static_cast<int>(length));
    if (out == nullptr) {
        return appendOpensslErrors(LINKSEC_FAILURE(QDError::eNoMemory));
    }
    return QDError::eNoError;
}

QDResult CLibraryUtils::readMemoryBio(BIO* bio, QDString& out) {
    if (!isOpensslStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    char* data = nullptr;
    // A null bio is treated like a failed query.
    const long size = bio != nullptr ? BIO_get_mem_data(bio, &data) : -1;
    if (size < 0 || (size > 0 && data == nullptr)) {
        return appendOpensslErrors(LINKSEC_FAILURE(QDError::eUnexpected));
    }
    // The text stops at the first zero byte: for "ab\0cd" the string is "ab", and an empty BIO
    // gives an empty string.
    const void* zero = size > 0 ? std::memchr(data, '\0', static_cast<size_t>(size)) : nullptr;
    const size_t textLength = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - data)
                                              : static_cast<size_t>(size);
    QD_RETURN_IF_ERROR(out.assign(textLength > 0 ? data : "", textLength));
    return QDError::eNoError;
}

}  // namespace linksec::stream::openssl
