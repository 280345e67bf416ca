/*
 * Checks TrustCertificate against certificates from the shared test set and against ones issued
 * here with chosen common names. The parse helper checks the expected status and that out is
 * filled exactly on success. Cases cover bytes that are not one whole certificate, the caller's
 * OpenSSL error queue, and common names that are plain, non-ASCII, absent or hold a NUL.
 */
#include "platform/truststore/TrustCertificate.h"

#include <gtest/gtest.h>
#include <openssl/err.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/truststore/TrustStatus.h"
#include "tests/support/TestCertificates.h"

namespace platform::truststore {
namespace {

std::unique_ptr<TrustCertificate> parse(const std::vector<uint8_t>& der, int32_t expectedStatus) {
    std::unique_ptr<TrustCertificate> certificate;
    EXPECT_EQ(TrustCertificate::createFromDer(der.data(), der.size(), certificate), expectedStatus);
    EXPECT_EQ(certificate != nullptr, expectedStatus == eTrustStatusOk);
    return certificate;
}

TEST(TrustCertificate, ParsesExactlyOneDerCertificate) {
    const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
    parse(certs.leaf->der(), eTrustStatusOk);

    // One extra byte after the encoding, and the encoding short of its last byte, must both be
    // refused, since only a single exact certificate is accepted.
    std::vector<uint8_t> trailing = certs.leaf->der();
    trailing.push_back(0);
    const std::vector<uint8_t> cut(certs.leaf->der().begin(), certs.leaf->der().end() - 1);
    for (const std::vector<uint8_t>* bytes :
         std::vector<const std::vector<uint8_t>*>{&certs.garbage, &trailing, &cut}) {
        parse(*bytes, eTrustStatusUndecodable);
    }
    std::unique_ptr<TrustCertificate> none;
    // A null pointer is refused whatever size comes with it; a size of zero is refused even with
    // real bytes.
    EXPECT_EQ(TrustCertificate::createFromDer(nullptr, 10, none), eTrustStatusUndecodable);
    EXPECT_EQ(TrustCertificate::createFromDer(certs.leaf->der().data(), 0, none), eTrustStatusUndecodable);
}

TEST(TrustCertificate, LeavesTheCallersOpensslErrorsAsTheyWere) {
    ERR_clear_error();
    // Queues one error of its own before the failing parse; afterwards that entry must come first
    // and be the only one, so the parse left none behind.
    ERR_raise(ERR_LIB_USER, 42);
    const std::vector<uint8_t>& garbage = qdtest::TestCertificateSet::instance().garbage;
    parse(garbage, eTrustStatusUndecodable);
    EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), 42);
    EXPECT_EQ(ERR_get_error(), 0u);
}

TEST(TrustCertificate, CopiesTheCommonName) {
    const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
    qdtest::CertificateSpec unicode;
    unicode.commonName = "\xc3\xbc.server.test";
    qdtest::CertificateSpec withNul;
    // The explicit length of 22 keeps the bytes after the NUL, which constructing from a C string
    // would drop.
    withNul.commonName = std::string("server.test\0.evil.test", 22);
    struct Case {
        const char* name;
        std::shared_ptr<const qdtest::TestCertificate> certificate;
        int32_t status;
        const char* commonName;
    };
    const std::vector<Case> cases = {
        {"plain", certs.leaf, eTrustStatusOk, "server.test"},
        {"UTF-8", qdtest::TestCertificate::issue(unicode, certs.leafKey, certs.intermediate.get()),
         eTrustStatusOk, "\xc3\xbc.server.test"},
        {"none", certs.noCommonNameLeaf, eTrustStatusNoCommonName, ""},
        {"NUL inside", qdtest::TestCertificate::issue(withNul, certs.leafKey, certs.intermediate.get()),
         eTrustStatusCommonNameNotText, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TrustCertificate> certificate = parse(c.certificate->der(), eTrustStatusOk);
        ASSERT_NE(certificate, nullptr);
        std::string commonName;
        EXPECT_EQ(certificate->copyCommonName(commonName), c.status);
        // copyCommonName assigns out only on success, so the failing cases leave it empty.
        EXPECT_EQ(commonName, c.commonName);
    }
}

}  // namespace
}  // namespace platform::truststore
