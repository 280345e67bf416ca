/*
 * Drives evaluations through the test helpers over DER chains. It checks that each chain's verdict
 * names the expected outcome, with OpenSSL's verification error as its reason. It also checks that
 * creation refuses an empty list and that a second evaluation is refused.
 */
#include "platform/truststore/TrustEvaluation.h"

#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>

#include <memory>
#include <vector>

#include "platform/testing/TrustEvaluationTesting.h"
#include "platform/truststore/TrustCertificate.h"
#include "platform/truststore/TrustStatus.h"
#include "tests/support/TestCertificateShapes.h"

namespace platform::truststore {
namespace {

using testing::certs;
using testing::evaluate;
using testing::parseAll;
using TrustEvaluationTest = testing::TrustedTestRoot;

TEST_F(TrustEvaluationTest, VerdictNamesTheFirstReason) {
    const qdtest::TestCertificateSet& set = certs();
    const std::vector<uint8_t>* intermediate = &set.intermediate->der();
    const qdtest::TestLeafShapes weak = qdtest::TestLeafShapes::issue(*set.intermediate, set.leafKey);
    struct Case {
        const char* name;
        std::vector<const std::vector<uint8_t>*> chain;
        TrustPolicy policy;
        TrustOutcome outcome;
        int32_t reason;
    };
    // Each chain lists DER byte vectors, leaf first. A leaf given alone has no intermediate
    // leading to the store's anchors, so "issuer missing" ends as an untrusted root. The two
    // "client only" cases show that the policy changes only the purpose check: the same chain
    // passes eBasicX509 and fails eSslServer with X509_V_ERR_INVALID_PURPOSE.
    const std::vector<Case> cases = {
        {"valid, server",
         {&set.leaf->der(), intermediate},
         TrustPolicy::eSslServer,
         TrustOutcome::eTrusted,
         0},
        {"valid, basic",
         {&set.leaf->der(), intermediate},
         TrustPolicy::eBasicX509,
         TrustOutcome::eTrusted,
         0},
        {"issuer missing",
         {&set.leaf->der()},
         TrustPolicy::eSslServer,
         TrustOutcome::eUntrustedRoot,
         X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
        {"self-signed",
         {&set.selfSignedLeaf->der()},
         TrustPolicy::eSslServer,
         TrustOutcome::eUntrustedRoot,
         X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT},
        {"unknown root",
         {&set.unknownRootLeaf->der(), &set.unknownRoot->der()},
         TrustPolicy::eSslServer,
         TrustOutcome::eUntrustedRoot,
         X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN},
        {"expired",
         {&set.expiredLeaf->der(), intermediate},
         TrustPolicy::eSslServer,
         TrustOutcome::eExpired,
         X509_V_ERR_CERT_HAS_EXPIRED},
        {"not yet valid",
         {&set.notYetValidLeaf->der(), intermediate},
         TrustPolicy::eSslServer,
         TrustOutcome::eNotYetValid,
         X509_V_ERR_CERT_NOT_YET_VALID},
        {"bad signature",
         {&set.badSignatureLeaf, intermediate},
         TrustPolicy::eSslServer,
         TrustOutcome::eInvalidCertificate,
         X509_V_ERR_CERT_SIGNATURE_FAILURE},
        {"client only, server",
         {&set.clientOnlyLeaf->der(), intermediate},
         TrustPolicy::eSslServer,
         TrustOutcome::eOtherFailure,
         X509_V_ERR_INVALID_PURPOSE},
        {"client only, basic",
         {&set.clientOnlyLeaf->der(), intermediate},
         TrustPolicy::eBasicX509,
         TrustOutcome::eTrusted,
         0},
        // The TLS context's security level: a trusted root does not make a weak chain good.
        {"SHA-1 signature",
         {&weak.sha1Signed->der(), intermediate},
         TrustPolicy::eSslServer,
         TrustOutcome::eOtherFailure,
         X509_V_ERR_CA_MD_TOO_WEAK},
        {"RSA-1024 key",
         {&weak.weakKey->der(), intermediate},
         TrustPolicy::eSslServer,
         TrustOutcome::eOtherFailure,
         X509_V_ERR_EE_KEY_TOO_SMALL},
    };
    // SCOPED_TRACE tags any failure with the case's name. Both outcome and reason are checked, so
    // the right outcome reached through the wrong failure still fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrustVerdict verdict = evaluate(c.chain, c.policy);
        EXPECT_EQ(verdict.outcome, c.outcome);
        EXPECT_EQ(verdict.reason, c.reason);
    }
}

TEST_F(TrustEvaluationTest, RefusesAnEmptyListAndASecondEvaluation) {
    std::vector<std::unique_ptr<TrustCertificate>> empty;
    std::unique_ptr<TrustEvaluation> evaluation;
    // A refused creation must leave out as it was; evaluation starts empty, so it must still be
    // null.
    EXPECT_EQ(TrustEvaluation::create(empty, TrustPolicy::eSslServer, evaluation), eTrustStatusNoCertificate);
    EXPECT_EQ(evaluation, nullptr);

    std::vector<std::unique_ptr<TrustCertificate>> list =
        parseAll({&certs().leaf->der(), &certs().intermediate->der()});
    ASSERT_EQ(TrustEvaluation::create(list, TrustPolicy::eSslServer, evaluation), eTrustStatusOk);
    TrustVerdict verdict;
    ASSERT_EQ(evaluation->evaluate(verdict), eTrustStatusOk);
    // The first evaluate used up the evaluation. The second reaches no verdict and reports
    // eTrustStatusEvaluationFailed rather than repeating the first.
    EXPECT_EQ(evaluation->evaluate(verdict), eTrustStatusEvaluationFailed);
}

}  // namespace
}  // namespace platform::truststore
