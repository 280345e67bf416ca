/*
 * Runs both name rules through table cases. HostNameChecker is tried against certificate shapes
 * with DNS and IP entries, wildcards and a zero byte in the common name, and DefaultNameChecker
 * against the manager's service domain suffix. Each row builds a rule from its name, checks one
 * certificate, and expects the accepted or refused code with empty text. The certificates are
 * either prepared leaf shapes, issued once by the test intermediate, or self-signed ones made for
 * a single row.
 */
#include "sockets/linksec/stream/openssl/CBareConnNameCheckers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/strings/QDAsciiString.h"
#include "sockets/linksec/stream/openssl/CBareConnMgr.h"
#include "tests/support/TestCertificateShapes.h"
#include "tests/support/TestCertificates.h"

namespace linksec::stream::openssl {
namespace {

using Certificate = std::shared_ptr<const qdtest::TestCertificate>;

// Being a function-local static, the shapes are issued once on first use, with thread-safe
// initialization, and every test shares them.
const qdtest::TestLeafShapes& shapes() {
    static const qdtest::TestLeafShapes made = qdtest::TestLeafShapes::issue(
        *qdtest::TestCertificateSet::instance().intermediate, qdtest::TestCertificateSet::instance().leafKey);
    return made;
}

// A self-signed server certificate with these names: the rules look at names only.
Certificate named(const std::string& commonName, std::vector<std::string> dnsNames) {
    qdtest::CertificateSpec spec;
    spec.commonName = commonName;
    spec.dnsNames = std::move(dnsNames);
    return qdtest::TestCertificate::issue(spec, qdtest::TestCertificateSet::instance().leafKey, nullptr);
}

// One table row: a label for the trace, the certificate, the host or suffix the rule is built
// from, and the code the rule must give.
struct NameCase {
    const char* what;
    Certificate certificate;
    const char* name;  // the host, or the domain suffix
    QDResultCode expected;
};

// hostRule picks which rule class every row is built into; a rule must answer with empty text
// whether it accepts or refuses.
void expectCases(const std::vector<NameCase>& cases, bool hostRule) {
    for (const NameCase& c : cases) {
        // The trace names both the row and the name it was checked against, so a failing row can
        // be found among rows that share a label.
        SCOPED_TRACE(std::string(c.what) + " against " + c.name);
        std::unique_ptr<CBareConn::ICertNameChecker> checker;
        if (hostRule) {
            checker = std::make_unique<CBareConn::HostNameChecker>(QDAsciiString(c.name));
        } else {
            checker = std::make_unique<CBareConn::DefaultNameChecker>(QDAsciiString(c.name));
        }
        QDResult checked = checker->check(c.certificate->get());
        EXPECT_EQ(checked.getCode(), c.expected);
        EXPECT_TRUE(checked.isTextEmpty());
    }
}

constexpr QDResultCode kAccepted = QDError::eNoError;
constexpr QDResultCode kRefused = QDSecurityError::eBadCertificate;

// The rows cover matching without regard to letter case; refusal of parent and child names; the
// common name used only when there are no DNS entries; a match on a later DNS entry; a wildcard
// covering exactly one leftmost label; refusal of a lone star, a partial wildcard and over-broad
// wildcards; the zero byte in the common name; and addresses that match IP entries only.
TEST(CBareConnHostNameChecker, MatchesNamesTheStandardWay) {
    const qdtest::TestLeafShapes& leaf = shapes();
    expectCases(
        {
            {"common and alternative name", leaf.valid, "server.test", kAccepted},
            {"common and alternative name", leaf.valid, "SERVER.Test", kAccepted},
            {"common and alternative name", leaf.valid, "other.test", kRefused},
            {"common and alternative name", leaf.valid, "x.server.test", kRefused},
            {"common and alternative name", leaf.valid, "test", kRefused},
            {"alternative name only", leaf.altNameOnly, "server.test", kAccepted},
            {"common name only", leaf.commonNameOnly, "server.test", kAccepted},
            // With DNS entries present the common name is not consulted.
            {"common name beside another DNS name", named("server.test", {"other.test"}), "server.test",
             kRefused},
            {"common name beside another DNS name", named("server.test", {"other.test"}), "other.test",
             kAccepted},
            {"second DNS name", named("", {"a.test", "server.test"}), "server.test", kAccepted},
            {"*.b.c", leaf.wildcard, "a.b.c", kAccepted},
            {"*.b.c", leaf.wildcard, "x.a.b.c", kRefused},
            {"*.b.c", leaf.wildcard, "b.c", kRefused},
            {"*", leaf.starAlone, "a.b.c", kRefused},
            {"*", leaf.starAlone, "localhost", kRefused},
            {"x*.b.c", leaf.partialWildcard, "xa.b.c", kRefused},
            {"*c", named("*c", {"*c"}), "abc", kRefused},
            {"*.c", named("*.c", {"*.c"}), "b.c", kRefused},
            {"zero byte in the common name", leaf.commonNameZero, "server.test", kRefused},
            {"IP entries", leaf.address, "127.0.0.1", kAccepted},
            {"IP entries", leaf.address, "::1", kAccepted},
            {"IP entries", leaf.address, "127.0.0.2", kRefused},
            {"IP entries", leaf.address, "localhost", kRefused},
            {"address as DNS and common name", leaf.addressAsName, "127.0.0.1", kRefused},
        },
        true);
}

// Both address families give an empty server name, while a host name is announced unchanged.
TEST(CBareConnHostNameChecker, AnnouncesHostNamesButNoAddresses) {
    EXPECT_STREQ(CBareConn::HostNameChecker(QDAsciiString("server.test")).getServerName().c_str(),
                 "server.test");
    EXPECT_STREQ(CBareConn::HostNameChecker(QDAsciiString("127.0.0.1")).getServerName().c_str(), "");
    EXPECT_STREQ(CBareConn::HostNameChecker(QDAsciiString("::1")).getServerName().c_str(), "");
}

// The suffix is the service domain with its leading dot, and domain is the same text without that
// dot. Accepted are hosts one or more labels below the domain, its wildcard, and any letter case.
// Refused are the bare domain, a name that only ends in the domain's letters with no dot before
// them, the suffix nested inside another domain, and a certificate from a foreign domain.
TEST(CBareConnDefaultNameChecker, AcceptsNamesBelowTheServiceDomain) {
    const std::string suffix = CBareConnMgr::kServiceDomainSuffix;
    const std::string domain = suffix.substr(1);
    const char* rule = CBareConnMgr::kServiceDomainSuffix;
    expectCases(
        {
            {"host in the domain", named("x" + suffix, {"x" + suffix}), rule, kAccepted},
            {"host deeper in the domain", named("", {"a.b" + suffix}), rule, kAccepted},
            {"common name only", named("x" + suffix, {}), rule, kAccepted},
            {"wildcard of the domain", named("*" + suffix, {"*" + suffix}), rule, kAccepted},
            {"upper case", named("", {"X.VANTOR.COM"}), rule, kAccepted},
            {"the bare domain", named(domain, {domain}), rule, kRefused},
            {"a name that only ends like it", named("", {"evil" + domain}), rule, kRefused},
            {"the domain inside another", named("", {"x" + suffix + ".evil.test"}), rule, kRefused},
            {"another domain", shapes().valid, rule, kRefused},
        },
        false);
    // The rule built from the manager's own suffix announces no server name.
    EXPECT_STREQ(CBareConn::DefaultNameChecker(QDAsciiString(rule)).getServerName().c_str(), "");
}

}  // namespace
}  // namespace linksec::stream::openssl
