/*
 * Unit tests of the trust-store verifier under the TrustedTestRoot fixture. They cover the verdict
 * text for each outcome, the early refusals of empty or unreadable leaves and unknown policies,
 * which reader bytes and chain entries are used, the common-name check and its order before trust,
 * and matchHostName on its own. Texts are compared whole, with every number the trust store or a
 * location contributes written as "#".
 */
#include "qdrt/certs/QDCertVerifierOS.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "qdrt/certs/testing/QDCertVerifierOSTesting.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/strings/QDString.h"

namespace certs {
namespace {

using testing::blockOf;
using testing::Chain;
using testing::chainOf;
using testing::testCerts;

// The whole text: the trust store's numbers stand as "#" in the expectation.
::testing::AssertionResult hasText(const QDResult& result, QDResultCode code, const std::string& expected) {
    // Builds a regular expression from expected: each "#" becomes an optionally signed decimal
    // number, and regex metacharacters are escaped, so "Code #." becomes "Code -?[0-9]+\.".
    std::string pattern;
    for (char c : expected) {
        if (c == '#') {
            pattern += "-?[0-9]+";
        } else {
            if (std::string(".()[]{}*+?^$|\\").find(c) != std::string::npos) {
                pattern += '\\';
            }
            pattern += c;
        }
    }
    // regex_match must cover the entire text, so an unexpected extra line such as a location line
    // fails the check.
    if (result.getCode() != code || !std::regex_match(result.getText(), std::regex(pattern))) {
        return ::testing::AssertionFailure() << "code " << result.getCode() << ", text: " << result.getText();
    }
    return ::testing::AssertionSuccess();
}

// The line QD_ERROR_RETURNED appends, with its line number as "#"; verdict texts from the trust
// evaluation are expected without it.
const char* const kReturned = "\n\tError returned at , qdcertverifieros.cpp:#";

class QDCertVerifierOSTest : public testing::TrustedTestRoot {
protected:
    // A new verifier with the given policy and a second value of 2 for each call, with the leaf
    // read from the start of its own block.
    static QDResult verify(uint32_t policy, const std::vector<uint8_t>& leaf, const QDString& host,
                           const Chain& chain) {
        std::shared_ptr<ICertVerifier> verifier;
        EXPECT_EQ(QDCertVerifierOS::create(policy, 2, verifier).getCode(), 2000u);
        QDMemBlock leafBlock(leaf.data(), leaf.size());
        QDMemReader reader(leafBlock);
        return verifier->verify(reader, host, chain);
    }
};

TEST_F(QDCertVerifierOSTest, MapsTheTrustStoresVerdictToItsTexts) {
    const qdtest::TestCertificateSet& set = testCerts();
    const Chain viaIntermediate = chainOf({set.intermediate});
    struct Case {
        const char* name;
        uint32_t policy;
        const std::vector<uint8_t>& leaf;
        Chain chain;
        QDResultCode code;
        const char* text;
    };
    // The host is empty in every case, so only the trust evaluation decides. The two
    // client-certificate cases show that the basic policy accepts what the TLS-server policy
    // rejects with the generic chain text.
    const std::vector<Case> cases = {
        {"trusted, TLS server", 2, set.leaf->der(), viaIntermediate, 2000, ""},
        {"trusted, basic", 1, set.leaf->der(), viaIntermediate, 2000, ""},
        {"issuer missing", 2, set.leaf->der(), {}, 9000, "The Root CA is not trusted.SecTrustResult #."},
        {"self-signed",
         2,
         set.selfSignedLeaf->der(),
         {},
         9000,
         "The Root CA is not trusted.SecTrustResult #."},
        {"unknown root", 2, set.unknownRootLeaf->der(), chainOf({set.unknownRoot}), 9000,
         "The Root CA is not trusted.SecTrustResult #."},
        {"expired", 2, set.expiredLeaf->der(), viaIntermediate, 9000,
         "Certificate is expired.SecTrustResult #."},
        {"not yet valid", 2, set.notYetValidLeaf->der(), viaIntermediate, 9000,
         "Certificate is not yet valid.SecTrustResult #."},
        {"bad signature", 2, set.badSignatureLeaf, viaIntermediate, 9000,
         ", qdcertverifieros.cpp:# : Certificate is not valid. SecTrustResult #."},
        {"client certificate, TLS server", 2, set.clientOnlyLeaf->der(), viaIntermediate, 9000,
         "Certificate chain is invalid.SecTrustResult #."},
        {"client certificate, basic", 1, set.clientOnlyLeaf->der(), viaIntermediate, 2000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty text with 2000 requires the success result to carry no text at all.
        EXPECT_TRUE(hasText(verify(c.policy, c.leaf, "", c.chain), c.code, c.text));
    }
}

TEST_F(QDCertVerifierOSTest, RefusesEmptyAndUnreadableLeavesAndUnknownPolicies) {
    const qdtest::TestCertificateSet& set = testCerts();
    const Chain viaIntermediate = chainOf({set.intermediate});
    // An empty leaf gives 2002 before the policy or the chain is looked at.
    EXPECT_TRUE(hasText(verify(2, {}, "", viaIntermediate), 2002,
                        std::string("CertV , qdcertverifieros.cpp:# : NULL Certificate.") + kReturned));
    // Unparsable leaf bytes give 9000 with the parse failure's status and a location line.
    EXPECT_TRUE(hasText(
        verify(2, set.garbage, "", viaIntermediate), 9000,
        std::string("BadCertificate. SecCertificateCreateFromData()failed. Error code #.") + kReturned));
    // 0 and 3 sit on either side of the two known policies.
    for (uint32_t policy : {0u, 3u}) {
        SCOPED_TRACE(policy);
        EXPECT_TRUE(hasText(verify(policy, set.leaf->der(), "", viaIntermediate), 2018,
                            std::string("Policy not implemented.") + kReturned));
    }
}

TEST_F(QDCertVerifierOSTest, ReadsOnlyTheReadersAvailableBytes) {
    const std::vector<uint8_t>& der = testCerts().leaf->der();
    // Two leading bytes, skipped by the reader, so only the DER after them should reach the
    // verifier.
    std::vector<uint8_t> framed = {0xde, 0xad};
    framed.insert(framed.end(), der.begin(), der.end());
    QDMemBlock block(framed.data(), framed.size());
    QDMemReader reader(block);
    ASSERT_EQ(reader.skip(2), 2000u);
    std::shared_ptr<ICertVerifier> verifier;
    ASSERT_EQ(QDCertVerifierOS::create(2, 0, verifier).getCode(), 2000u);
    EXPECT_EQ(verifier->verify(reader, "", chainOf({testCerts().intermediate})).getCode(), 2000u);
    // All of the DER is still available afterwards, so verify did not move the reader.
    EXPECT_EQ(reader.getAvailable(), der.size());
}

TEST_F(QDCertVerifierOSTest, ChainEndsAtItsFirstUnusableEntry) {
    const qdtest::TestCertificateSet& set = testCerts();
    struct Case {
        const char* name;
        Chain chain;
        QDResultCode code;
    };
    // A bad second entry cuts only what follows it, leaving the trusted leaf and intermediate, so
    // 2000. A bad first entry leaves the leaf alone, so 9000.
    const std::vector<Case> cases = {
        {"empty second entry",
         {blockOf(set.intermediate->der()), std::make_shared<QDMemBlock>(), blockOf(set.garbage)},
         2000},
        {"missing second entry", {blockOf(set.intermediate->der()), nullptr, blockOf(set.garbage)}, 2000},
        {"garbage first entry", {blockOf(set.garbage), blockOf(set.intermediate->der())}, 9000},
        {"empty first entry", {std::make_shared<QDMemBlock>(), blockOf(set.intermediate->der())}, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(verify(2, set.leaf->der(), "", c.chain).getCode(), c.code);
    }
}

TEST_F(QDCertVerifierOSTest, HostNameIsMatchedAgainstTheCommonNameFirst) {
    const qdtest::TestCertificateSet& set = testCerts();
    qdtest::CertificateSpec wildcard;
    wildcard.commonName = "*.server.test";
    qdtest::CertificateSpec withNul;
    // The explicit length of 22 keeps the zero byte and everything after it inside the name.
    withNul.commonName = std::string("server.test\0.evil.test", 22);
    const std::vector<uint8_t> wildcardLeaf =
        qdtest::TestCertificate::issue(wildcard, set.leafKey, set.intermediate.get())->der();
    const std::vector<uint8_t> nulLeaf =
        qdtest::TestCertificate::issue(withNul, set.leafKey, set.intermediate.get())->der();
    const Chain viaIntermediate = chainOf({set.intermediate});
    const std::string mismatch = std::string("BadCertificate. Common Name mismatch.") + kReturned;
    struct Case {
        const char* name;
        const std::vector<uint8_t>& leaf;
        const char* host;
        QDResultCode code;
        std::string text;
    };
    // Covers exact, case-differing and wildcard names, a leaf without a common name with and
    // without a host, and a name check that comes before an expiry.
    const std::vector<Case> cases = {
        {"same name", set.leaf->der(), "server.test", 2000, ""},
        {"other name", set.leaf->der(), "other.test", 9000, mismatch},
        {"other case", set.leaf->der(), "SERVER.test", 9000, mismatch},
        {"wildcard", wildcardLeaf, "www.server.test", 2000, ""},
        {"no common name", set.noCommonNameLeaf->der(), "server.test", 9000, mismatch},
        {"no common name, no host", set.noCommonNameLeaf->der(), "", 2000, ""},
        // A name a C string would cut short must not pass as "server.test".
        {"NUL inside", nulLeaf, "server.test", 2020,
         std::string("BadCertificate. Cannot Parse Common Name.") + kReturned},
        {"wrong name before trust", set.expiredLeaf->der(), "other.test", 9000, mismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(hasText(verify(2, c.leaf, c.host, viaIntermediate), c.code, c.text));
    }
}

// matchHostName on plain strings: exact matches, case sensitivity, and the
// one-whole-leftmost-label rule for "*.".
TEST(QDCertVerifierOS, MatchHostName) {
    struct Case {
        const char* host;
        const char* pattern;
        QDResultCode match;
    };
    const std::vector<Case> cases = {
        {"server.test", "server.test", QDStatus::eYes},
        {"*.server.test", "*.server.test", QDStatus::eYes},
        {"www.server.test", "*.server.test", QDStatus::eYes},
        {"www.server.test", "server.test", QDStatus::eNo},
        {"WWW.SERVER.TEST", "*.server.test", QDStatus::eNo},
        {"Server.test", "server.test", QDStatus::eNo},
        {"server.test", "*.server.test", QDStatus::eNo},
        {"a.www.server.test", "*.server.test", QDStatus::eNo},
        {".server.test", "*.server.test", QDStatus::eNo},
        {"localhost", "*.server.test", QDStatus::eNo},
        {"wwwserver.test", "*server.test", QDStatus::eNo},
        {"www.server.test", "www.*.test", QDStatus::eNo},
        {"", "", QDStatus::eYes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " against " + c.pattern);
        EXPECT_EQ(QDCertVerifierOS::matchHostName(c.host, c.pattern), c.match);
    }
}

}  // namespace
}  // namespace certs
