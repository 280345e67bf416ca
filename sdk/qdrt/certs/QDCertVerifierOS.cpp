/*
 * Decides whether a server's chain is trusted by the platform trust store. verify checks the leaf
 * bytes and the policy, parses the leaf and as much of the chain as parses, matches a given host
 * against the leaf's common name, then has the trust store evaluate the list. Each call makes and
 * frees its own certificate and evaluation objects, and the verifier keeps only its policy, so
 * calls share no state. Early failures pass through QD_ERROR_RETURNED, which appends a location
 * line, while the trust store's verdict texts are returned without it.
 */
#include "qdrt/certs/QDCertVerifierOS.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/truststore/TrustCertificate.h"
#include "platform/truststore/TrustEvaluation.h"
#include "platform/truststore/TrustStatus.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/strings/QDString.h"

namespace certs {

namespace {

using platform::truststore::TrustCertificate;
using platform::truststore::TrustEvaluation;
using platform::truststore::TrustOutcome;
using platform::truststore::TrustPolicy;
using platform::truststore::TrustVerdict;
using CertificateList = std::vector<std::unique_ptr<TrustCertificate>>;

// Our policy numbers as create receives them; trustPolicyOf turns them into the trust store's
// policies.
constexpr uint32_t kPolicyBasicX509 = 1;
constexpr uint32_t kPolicySslServer = 2;

// The trust store's policy for one of ours; false for a value that names none.
bool trustPolicyOf(uint32_t policy, TrustPolicy& out) {
    // Any other value, such as 0 or 3, leaves out unset and returns false, which verify answers
    // with 2018.
    switch (policy) {
        case kPolicyBasicX509:
            out = TrustPolicy::eBasicX509;
            return true;
        case kPolicySslServer:
            out = TrustPolicy::eSslServer;
            return true;
        default:
            return false;
    }
}

// The leaf's common name against host.
QDResult checkCommonName(const TrustCertificate& leaf, const QDString& host) {
    // Filled by the trust store; a leaf without a common name gives the same 9000 text as one
    // whose name does not match.
    std::string commonName;
    const int32_t status = leaf.copyCommonName(commonName);
    if (status == platform::truststore::eTrustStatusNoCommonName) {
        return QD_ERROR_RETURNED(
            QDResult(QDSecurityError::eBadCertificate, "BadCertificate. Common Name mismatch."));
    }
    // Any other failure to copy the name is 2020 rather than 9000; the tests expect this for a
    // name with a zero byte inside.
    if (status != platform::truststore::eTrustStatusOk) {
        return QD_ERROR_RETURNED(QDResult(QDError::eUnexpected, "BadCertificate. Cannot Parse Common Name."));
    }
    if (QDCertVerifierOS::matchHostName(host, QDString(commonName)) != QDStatus::eYes) {
        return QD_ERROR_RETURNED(
            QDResult(QDSecurityError::eBadCertificate, "BadCertificate. Common Name mismatch."));
    }
    return QDError::eNoError;
}

// The list's chain evaluated by the trust store. Its failures are texts of their own, handed up
// without further lines.
QDResult evaluateTrust(const CertificateList& certificates, TrustPolicy policy) {
    std::unique_ptr<TrustEvaluation> evaluation;
    const int32_t created = TrustEvaluation::create(certificates, policy, evaluation);
    // Failing to create the evaluation is 2020, with the store's status number in the text.
    if (created != platform::truststore::eTrustStatusOk) {
        return QDResult(
            QDError::eUnexpected,
            "Trust management object creating failed - SecTrustCreateWithCertificates(). Result Code %d.",
            created);
    }
    TrustVerdict verdict;
    const int32_t evaluated = evaluation->evaluate(verdict);
    // An evaluation that cannot run is 9000, unlike a failed creation.
    if (evaluated != platform::truststore::eTrustStatusOk) {
        return QDResult(QDSecurityError::eBadCertificate,
                        "Trust evaluation failed - SecTrustEvaluate(). Result Code %d.", evaluated);
    }
    // Each named outcome gets its own text with the store's reason number; eOtherFailure breaks
    // out to the generic text below.
    switch (verdict.outcome) {
        case TrustOutcome::eTrusted:
            return QDError::eNoError;
        case TrustOutcome::eInvalidCertificate:
            return QDResult(QDSecurityError::eBadCertificate,
                            "%s : Certificate is not valid. SecTrustResult %d.", QD_LOCATION_TEXT,
                            verdict.reason);
        case TrustOutcome::eUntrustedRoot:
            return QDResult(QDSecurityError::eBadCertificate, "The Root CA is not trusted.SecTrustResult %d.",
                            verdict.reason);
        case TrustOutcome::eExpired:
            return QDResult(QDSecurityError::eBadCertificate, "Certificate is expired.SecTrustResult %d.",
                            verdict.reason);
        case TrustOutcome::eNotYetValid:
            return QDResult(QDSecurityError::eBadCertificate,
                            "Certificate is not yet valid.SecTrustResult %d.", verdict.reason);
        case TrustOutcome::eOtherFailure:
            break;
    }
    // Reached for eOtherFailure and for any outcome value the switch does not name; the tests
    // expect it for a client-only certificate under the TLS-server policy.
    return QDResult(QDSecurityError::eBadCertificate, "Certificate chain is invalid.SecTrustResult %d.",
                    verdict.reason);
}

}  // namespace

// secondValue is only stored; nothing reads it.
QDCertVerifierOS::QDCertVerifierOS(uint32_t policy, uint32_t secondValue)
    : _policy(policy), _secondValue(secondValue) {}

QDCertVerifierOS::~QDCertVerifierOS() = default;

QDResult QDCertVerifierOS::create(uint32_t policy, uint32_t secondValue,
                                  std::shared_ptr<ICertVerifier>& out) {
    // The constructor is private, so this factory is the way in. The policy is not checked here:
    // an unknown policy still gets a verifier and is refused by verify.
    out.reset(new QDCertVerifierOS(policy, secondValue));
    return QDError::eNoError;
}

QDResult QDCertVerifierOS::verify(QDMemReader& leaf, const QDString& host,
                                  const std::list<std::shared_ptr<QDMemBlock>>& chain) {
    // Checks run in this order: empty leaf, policy, leaf parse. The reader is only queried, never
    // advanced, so its position is unchanged after the call.
    if (leaf.getCurrent() == nullptr || leaf.getAvailable() == 0) {
        return QD_ERROR_RETURNED(
            QDResult(QDError::eNullPointer, "%s %s : NULL Certificate.", "CertV", QD_LOCATION_TEXT));
    }
    TrustPolicy policy;
    if (!trustPolicyOf(_policy, policy)) {
        return QD_ERROR_RETURNED(QDResult(QDError::eNotImplemented, "Policy not implemented."));
    }

    std::unique_ptr<TrustCertificate> leafCertificate;
    // Only the bytes from the reader's current position onward are parsed, so bytes the caller has
    // already skipped are not part of the leaf.
    const int32_t parsed =
        TrustCertificate::createFromDer(leaf.getCurrent(), leaf.getAvailable(), leafCertificate);
    if (parsed != platform::truststore::eTrustStatusOk) {
        return QD_ERROR_RETURNED(
            QDResult(QDSecurityError::eBadCertificate,
                     "BadCertificate. SecCertificateCreateFromData()failed. Error code %d.", parsed));
    }

    // The leaf, then the chain up to its first entry that is missing or no certificate.
    CertificateList certificates;
    try {
        // Room for the leaf and every chain entry up front, so the push_backs below need no
        // further allocation; running out of memory here is answered with eNoMemory instead of an
        // exception.
        certificates.reserve(chain.size() + 1);
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    certificates.push_back(std::move(leafCertificate));
    for (const std::shared_ptr<QDMemBlock>& entry : chain) {
        std::unique_ptr<TrustCertificate> certificate;
        // A null, empty or unparsable entry ends the chain without an error, and every later entry
        // is dropped. A garbage first entry leaves the leaf alone, and the evaluation then fails
        // for lack of an issuer.
        if (entry == nullptr || entry->getSize() == 0 || entry->getData() == nullptr ||
            TrustCertificate::createFromDer(entry->getData(), entry->getSize(), certificate) !=
                platform::truststore::eTrustStatusOk) {
            break;
        }
        certificates.push_back(std::move(certificate));
    }

    // The name is checked before trust, so a wrong host on an expired leaf reports the mismatch,
    // not the expiry.
    if (host.isEmpty() != QDStatus::eYes) {
        QDResult matched = checkCommonName(*certificates.front(), host);
        if (matched._isQDResultError()) {
            return matched;
        }
    }
    return evaluateTrust(certificates, policy);
}

QDResultCode QDCertVerifierOS::matchHostName(const QDString& host, const QDString& pattern) {
    // Exact equality comes first, so "" matches "", and "*.server.test" matches itself.
    if (host.equals(pattern) == QDStatus::eYes) {
        return QDStatus::eYes;
    }
    if (pattern.startsWith("*.") != QDStatus::eYes) {
        return QDStatus::eNo;
    }
    // The wildcard stands for exactly one whole leftmost label.
    const size_t dot = host.find(".");
    // No dot, as in "localhost", or a dot first, as in ".server.test", leaves no label for the
    // wildcard to stand for.
    if (dot == QDString::npos || dot == 0) {
        return QDStatus::eNo;
    }
    return std::strcmp(host.c_str() + dot + 1, pattern.c_str() + 2) == 0 ? QDStatus::eYes : QDStatus::eNo;
}

}  // namespace certs
