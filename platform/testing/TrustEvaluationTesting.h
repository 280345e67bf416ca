// Test helpers of the trust evaluation: the test root as the only anchor, and one evaluation of a
// chain given as DER texts. Header-only: for test programs, never for the library.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/truststore/TrustCertificate.h"
#include "platform/truststore/TrustEvaluation.h"
#include "platform/truststore/TrustStatus.h"
#include "tests/support/TestCertificates.h"

namespace platform::testing {

inline const qdtest::TestCertificateSet& certs() {
    return qdtest::TestCertificateSet::instance();
}

inline std::vector<std::unique_ptr<truststore::TrustCertificate>> parseAll(
    const std::vector<const std::vector<uint8_t>*>& ders) {
    std::vector<std::unique_ptr<truststore::TrustCertificate>> list;
    for (const std::vector<uint8_t>* der : ders) {
        std::unique_ptr<truststore::TrustCertificate> certificate;
        EXPECT_EQ(truststore::TrustCertificate::createFromDer(der->data(), der->size(), certificate),
                  truststore::eTrustStatusOk);
        list.push_back(std::move(certificate));
    }
    return list;
}

inline truststore::TrustVerdict evaluate(const std::vector<const std::vector<uint8_t>*>& ders,
                                         truststore::TrustPolicy policy) {
    std::vector<std::unique_ptr<truststore::TrustCertificate>> list = parseAll(ders);
    std::unique_ptr<truststore::TrustEvaluation> evaluation;
    EXPECT_EQ(truststore::TrustEvaluation::create(list, policy, evaluation), truststore::eTrustStatusOk);
    truststore::TrustVerdict verdict;
    if (evaluation != nullptr) {
        EXPECT_EQ(evaluation->evaluate(verdict), truststore::eTrustStatusOk);
    }
    return verdict;
}

// The test root is the only anchor; set before the store is first built in this process.
class TrustedTestRoot : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(qdtest::useAsSystemTrustStore({certs().root.get()})); }
};

}  // namespace platform::testing
