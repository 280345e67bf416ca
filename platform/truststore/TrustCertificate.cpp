/*
 * Turns DER bytes into a TrustCertificate and reads its subject's common name, answering each
 * failure with a TrustStatus. createFromDer hands the X509 from d2i_X509 to a Parsed object at
 * once, so every later exit frees it through the unique_ptr, and only a whole, fully consumed
 * encoding reaches out. Both methods wrap their OpenSSL calls in an ErrorQueueMark, so errors the
 * library queues are dropped when they return.
 */
#include "platform/truststore/TrustCertificate.h"

#include <openssl/crypto.h>
#include <openssl/x509.h>

#include <climits>
#include <new>
#include <utility>

#include "platform/truststore/ErrorQueueMark.h"
#include "platform/truststore/TrustCertificateParsed.h"
#include "platform/truststore/TrustStatus.h"

namespace platform::truststore {

TrustCertificate::TrustCertificate(std::unique_ptr<Parsed> parsed) : _parsed(std::move(parsed)) {}

TrustCertificate::~TrustCertificate() = default;

int32_t TrustCertificate::createFromDer(const uint8_t* der, size_t size,
                                        std::unique_ptr<TrustCertificate>& out) {
    // d2i_X509 takes its length as a long, so a size beyond LONG_MAX could not be passed to it
    // without wrapping.
    if (der == nullptr || size == 0 || size > static_cast<size_t>(LONG_MAX)) {
        return eTrustStatusUndecodable;
    }
    ErrorQueueMark mark;
    const unsigned char* cursor = der;
    X509* x509 = d2i_X509(nullptr, &cursor, static_cast<long>(size));
    if (x509 == nullptr) {
        return eTrustStatusUndecodable;
    }
    std::unique_ptr<Parsed> parsed(new (std::nothrow) Parsed(x509));
    if (parsed == nullptr) {
        X509_free(x509);
        return eTrustStatusNoMemory;
    }
    // Bytes left after the first certificate are refused; returning here frees the X509 through
    // parsed.
    if (cursor != der + size) {
        return eTrustStatusUndecodable;
    }
    std::unique_ptr<TrustCertificate> certificate(new (std::nothrow) TrustCertificate(std::move(parsed)));
    if (certificate == nullptr) {
        return eTrustStatusNoMemory;
    }
    out = std::move(certificate);
    return eTrustStatusOk;
}

int32_t TrustCertificate::copyCommonName(std::string& out) const {
    ErrorQueueMark mark;
    const X509_NAME* subject = X509_get_subject_name(_parsed->x509);
    int last = -1;
    // Each call finds the next common name after index, so with names at entries 2 and 5 the loop
    // ends with last at 5.
    for (int index = -1; (index = X509_NAME_get_index_by_NID(subject, NID_commonName, index)) >= 0;) {
        last = index;
    }
    if (last < 0) {
        return eTrustStatusNoCommonName;
    }
    const ASN1_STRING* name = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, last));
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, name);
    if (length < 0) {
        return eTrustStatusCommonNameNotText;
    }
    std::string text(reinterpret_cast<const char*>(utf8), static_cast<size_t>(length));
    OPENSSL_free(utf8);
    if (text.find('\0') != std::string::npos) {
        return eTrustStatusCommonNameNotText;
    }
    out = std::move(text);
    return eTrustStatusOk;
}

}  // namespace platform::truststore
