// Decides whether a server's certificate chain is trusted by the operating system's trust store (its
// anchors and settings), and, when given a host name, whether the leaf's common name matches it.
// Holds only its policy: every verify parses, evaluates and releases its own objects, so one
// verifier may verify from several threads at once.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "qdrt/certs/ICertVerifier.h"
#include "qdrt/core/QDResult.h"

class QDMemBlock;
class QDMemReader;
class QDString;

namespace certs {

class QDCertVerifierOS : public ICertVerifier {
public:
    // Policies: 1 a basic X.509 chain, 2 a chain for a TLS server; any other value is refused by
    // verify. The second value is kept and never read. Always 2000.
    static QDResult create(uint32_t policy, uint32_t secondValue, std::shared_ptr<ICertVerifier>& out);

    ~QDCertVerifierOS() override;

    // 2000 when the chain of leaf (the reader's available DER bytes; the reader does not move) and
    // the further certificates in chain order is trusted. The chain is cut, without an error, at its
    // first entry that is null, empty or not a certificate. Failures, checked in this order:
    //   2002 "<CertV> <location> : NULL Certificate." for an empty leaf;
    //   2018 "Policy not implemented." for a policy other than 1 or 2;
    //   9000 "BadCertificate. SecCertificateCreateFromData()failed. Error code %d." for a leaf that is
    //        not a DER certificate;
    //   with a host name: 9000 "BadCertificate. Common Name mismatch." when the leaf has no common
    //        name or it does not match (matchHostName), 2020 "BadCertificate. Cannot Parse Common
    //        Name." when it is not text;
    //   2020 "Trust management object creating failed - ..." and 9000 "Trust evaluation failed - ..."
    //        when the evaluation cannot run;
    //   9000 with the first reason the chain is not trusted: "%s : Certificate is not valid.
    //        SecTrustResult %d." (a signature that does not verify), "The Root CA is not
    //        trusted.SecTrustResult %d.", "Certificate is expired.SecTrustResult %d.", "Certificate
    //        is not yet valid.SecTrustResult %d.", else "Certificate chain is invalid.SecTrustResult
    //        %d.", the number being the trust store's reason. These carry no "Error returned" line.
    QDResult verify(QDMemReader& leaf, const QDString& host,
                    const std::list<std::shared_ptr<QDMemBlock>>& chain) override;

    // QDStatus::eYes when host equals pattern byte for byte, or when pattern is "*." and a suffix
    // and host is one non-empty label, a dot and that same suffix; else eNo. Case matters.
    static QDResultCode matchHostName(const QDString& host, const QDString& pattern);

private:
    QDCertVerifierOS(uint32_t policy, uint32_t secondValue);

    uint32_t _policy;                        // 1 basic X.509, 2 TLS server; others refused at verification
    [[maybe_unused]] uint32_t _secondValue;  // the factory's second argument; stored, never read
};

}  // namespace certs
