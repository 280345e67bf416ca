// Test helpers of the TLS link: owning pointers for OpenSSL objects, PEM bundles made of test
// certificates, and a look into a context's certificate store. Header-only: it is for test programs,
// never for the library.
#pragma once

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/memory/QDMemBlock.h"

namespace linksec::testing {

struct SslCtxFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};
struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxFree>;
using SslPtr = std::unique_ptr<SSL, SslFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;

inline SslCtxPtr newClientContext() {
    return SslCtxPtr(SSL_CTX_new(TLS_client_method()));
}

inline QDMemBlock blockOf(const std::string& text) {
    return QDMemBlock(text.data(), text.size());
}

inline std::string textOf(const QDMemBlock& block) {
    return std::string(reinterpret_cast<const char*>(block.getData()), block.getSize());
}

// The certificates in the context's store, in the store's order.
inline std::vector<X509*> storedCertificates(SSL_CTX* context) {
    std::vector<X509*> certificates;
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(SSL_CTX_get_cert_store(context));
    for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
        X509* certificate = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i));
        if (certificate != nullptr) {
            certificates.push_back(certificate);
        }
    }
    return certificates;
}

// Every certificate of a PEM text, in order.
inline std::vector<X509Ptr> readCertificates(const std::string& pem) {
    std::vector<X509Ptr> certificates;
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  &BIO_free);
    while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        certificates.emplace_back(certificate);
    }
    // Reading ends with a "no start line" entry on the error queue.
    ERR_clear_error();
    return certificates;
}

// The common name of a certificate's subject; empty without one.
inline std::string commonNameOf(X509* certificate) {
    char name[256] = {};
    (void)X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, name, sizeof(name));
    return name;
}

}  // namespace linksec::testing
