// The parsed form behind a TrustCertificate, shared by the certificate and the evaluation that reads
// it. Internal to the trust store layer.
#pragma once

#include <openssl/x509.h>

#include "platform/truststore/TrustCertificate.h"

namespace platform::truststore {

struct TrustCertificate::Parsed {
    explicit Parsed(X509* parsed) : x509(parsed) {}
    ~Parsed() { X509_free(x509); }
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    X509* x509;  // owned; never null
};

}  // namespace platform::truststore
