// Evaluates a certificate chain against the operating system's trust store: the system's anchors,
// built once per process from the default certificate locations (SSL_CERT_FILE and SSL_CERT_DIR
// override them, which must happen before the first evaluation), the current time, no revocation
// checking, and the security level of the TLS context (no SHA-1 signatures, no RSA key below 2048
// bits). The verdict names the first reason the chain is not trusted. An evaluation
// is made for one chain, used once by one thread; any number may run at the same time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::truststore {

class TrustCertificate;

// What the chain is checked for.
enum class TrustPolicy {
    eBasicX509,  // a valid chain to a trusted anchor, whatever the certificates are for
    eSslServer,  // the same, and every certificate allows use for a TLS server
};

enum class TrustOutcome {
    eTrusted,
    eInvalidCertificate,  // a signature does not verify: the certificate is outright invalid
    eUntrustedRoot,       // the chain ends at a self-signed certificate or issuer the store does not trust
    eExpired,
    eNotYetValid,
    eOtherFailure,  // anything else: purpose, constraints, malformed fields
};

struct TrustVerdict {
    TrustOutcome outcome = TrustOutcome::eOtherFailure;
    int32_t reason = 0;  // the evaluator's number for the first failure; 0 when trusted
};

class TrustEvaluation {
public:
    // An evaluation of certificates[0] (the leaf) with the others as the intermediates it may use,
    // in out. 0, or eTrustStatusNoCertificate for an empty list or a null entry, eTrustStatusNoStore,
    // eTrustStatusUnknownPolicy or eTrustStatusNoMemory; out is then untouched. The certificates must
    // outlive the evaluation.
    static int32_t create(const std::vector<std::unique_ptr<TrustCertificate>>& certificates,
                          TrustPolicy policy, std::unique_ptr<TrustEvaluation>& out);

    ~TrustEvaluation();
    TrustEvaluation(const TrustEvaluation&) = delete;
    TrustEvaluation& operator=(const TrustEvaluation&) = delete;

    // 0 with the verdict, or eTrustStatusEvaluationFailed when the evaluator could not reach one
    // (also for a second call: an evaluation runs once).
    int32_t evaluate(TrustVerdict& verdict);

private:
    struct Context;

    explicit TrustEvaluation(std::unique_ptr<Context> context);

    std::unique_ptr<Context> _context;  // never null
};

}  // namespace platform::truststore
