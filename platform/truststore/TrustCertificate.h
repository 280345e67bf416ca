// One X.509 certificate parsed from its DER bytes: what the trust evaluation takes, and where the
// subject's common name comes from. Owns its parsed form; immutable, so it may be read from several
// threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::truststore {

class TrustEvaluation;

class TrustCertificate {
public:
    // 0 with the certificate in out, or eTrustStatusUndecodable when the size bytes at der are not
    // exactly one DER certificate (nothing left over), eTrustStatusNoMemory; out is then untouched.
    static int32_t createFromDer(const uint8_t* der, size_t size, std::unique_ptr<TrustCertificate>& out);

    ~TrustCertificate();
    TrustCertificate(const TrustCertificate&) = delete;
    TrustCertificate& operator=(const TrustCertificate&) = delete;

    // The subject's common name (the last one when there are several) as UTF-8 into out: 0, or
    // eTrustStatusNoCommonName, or eTrustStatusCommonNameNotText when it does not convert or holds a
    // NUL (a name that a C string would cut short must never be matched).
    int32_t copyCommonName(std::string& out) const;

private:
    friend class TrustEvaluation;
    struct Parsed;

    explicit TrustCertificate(std::unique_ptr<Parsed> parsed);

    std::unique_ptr<Parsed> _parsed;  // never null
};

}  // namespace platform::truststore
