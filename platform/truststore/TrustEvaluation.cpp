#include "platform/truststore/TrustEvaluation.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <new>
#include <utility>

#include "platform/truststore/ErrorQueueMark.h"
#include "platform/truststore/TrustCertificate.h"
#include "platform/truststore/TrustCertificateParsed.h"
#include "platform/truststore/TrustStatus.h"

namespace platform::truststore {

namespace {

// The TLS context's security level (OpenSSL's default for TLS, and Debian's): at least 112-bit
// keys (RSA 2048) and no SHA-1 signatures. The system store judges chains by it too, so that it
// never accepts what a handshake's own verification refuses.
constexpr int kAuthLevel = 2;

struct StoreDeleter {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};

// The system's anchors from OpenSSL's default locations, which honour SSL_CERT_FILE and SSL_CERT_DIR.
// Missing locations leave the store empty rather than failing: then nothing is trusted.
X509_STORE* buildSystemStore() {
    X509_STORE* store = X509_STORE_new();
    if (store != nullptr && X509_STORE_set_default_paths(store) != 1) {
        X509_STORE_free(store);
        return nullptr;
    }
    // OpenSSL fills a certificate's decoded extensions on first use, checking whether that happened
    // without its lock; doing it for every anchor now, on one thread, leaves concurrent evaluations
    // only reading them.
    STACK_OF(X509_OBJECT)* anchors = X509_STORE_get0_objects(store);
    for (int i = 0; i < sk_X509_OBJECT_num(anchors); ++i) {
        X509* anchor = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(anchors, i));
        if (anchor != nullptr) {
            (void)X509_check_purpose(anchor, -1, 0);  // the answer is of no interest, only the filling
        }
    }
    return store;
}

// Built once per process on first use; OpenSSL's store is safe for concurrent evaluations.
X509_STORE* systemStore() {
    static const std::unique_ptr<X509_STORE, StoreDeleter> store(buildSystemStore());
    return store.get();
}

// The outcome of a verification that failed with error.
TrustOutcome outcomeOfFailure(int error) {
    switch (error) {
        case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
        case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
            return TrustOutcome::eInvalidCertificate;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED:
        case X509_V_ERR_CERT_REJECTED:
            return TrustOutcome::eUntrustedRoot;
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return TrustOutcome::eExpired;
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return TrustOutcome::eNotYetValid;
        default:
            return TrustOutcome::eOtherFailure;
    }
}

}  // namespace

struct TrustEvaluation::Context {
    Context() = default;
    ~Context() {
        X509_STORE_CTX_free(context);
        sk_X509_free(intermediates);
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    X509_STORE_CTX* context = nullptr;         // owned
    STACK_OF(X509) * intermediates = nullptr;  // owned; its certificates belong to the caller's list
};

TrustEvaluation::TrustEvaluation(std::unique_ptr<Context> context) : _context(std::move(context)) {}

TrustEvaluation::~TrustEvaluation() = default;

int32_t TrustEvaluation::create(const std::vector<std::unique_ptr<TrustCertificate>>& certificates,
                                TrustPolicy policy, std::unique_ptr<TrustEvaluation>& out) {
    if (certificates.empty()) {
        return eTrustStatusNoCertificate;
    }
    for (const std::unique_ptr<TrustCertificate>& certificate : certificates) {
        if (certificate == nullptr) {
            return eTrustStatusNoCertificate;
        }
    }
    X509_STORE* store = systemStore();
    if (store == nullptr) {
        return eTrustStatusNoStore;
    }
    std::unique_ptr<Context> context(new (std::nothrow) Context());
    if (context == nullptr || (context->intermediates = sk_X509_new_null()) == nullptr ||
        (context->context = X509_STORE_CTX_new()) == nullptr) {
        return eTrustStatusNoMemory;
    }
    for (size_t i = 1; i < certificates.size(); ++i) {
        if (sk_X509_push(context->intermediates, certificates[i]->_parsed->x509) == 0) {
            return eTrustStatusNoMemory;
        }
    }
    if (X509_STORE_CTX_init(context->context, store, certificates[0]->_parsed->x509,
                            context->intermediates) != 1) {
        return eTrustStatusNoMemory;
    }
    X509_VERIFY_PARAM_set_auth_level(X509_STORE_CTX_get0_param(context->context), kAuthLevel);
    if (policy == TrustPolicy::eSslServer &&
        X509_STORE_CTX_set_purpose(context->context, X509_PURPOSE_SSL_SERVER) != 1) {
        return eTrustStatusUnknownPolicy;
    }
    std::unique_ptr<TrustEvaluation> evaluation(new (std::nothrow) TrustEvaluation(std::move(context)));
    if (evaluation == nullptr) {
        return eTrustStatusNoMemory;
    }
    out = std::move(evaluation);
    return eTrustStatusOk;
}

int32_t TrustEvaluation::evaluate(TrustVerdict& verdict) {
    int verified = 0;
    {
        ErrorQueueMark mark;
        verified = X509_verify_cert(_context->context);
    }
    if (verified < 0) {
        return eTrustStatusEvaluationFailed;
    }
    if (verified == 1) {
        verdict = TrustVerdict{TrustOutcome::eTrusted, X509_V_OK};
        return eTrustStatusOk;
    }
    const int error = X509_STORE_CTX_get_error(_context->context);
    // A refusal without a reason is still a refusal.
    verdict = TrustVerdict{error == X509_V_OK ? TrustOutcome::eOtherFailure : outcomeOfFailure(error), error};
    return eTrustStatusOk;
}

}  // namespace platform::truststore
