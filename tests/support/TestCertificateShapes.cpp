/*
 * Builds extra certificate shapes on top of TestCertificate::issue. issueWithAltNames issues a
 * certificate without DNS names, copies it, adds any subjectAltName and signs the copy again.
 * TestHierarchy::make chains an intermediate CA under a fresh root. TestLeafShapes::issue varies
 * one property per leaf (names, validity, digest or key size) under one issuer. OpenSSL failures
 * abort through require.
 */
#include "tests/support/TestCertificateShapes.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace qdtest {

namespace {

constexpr long kDay = 86400;

// Prints OpenSSL's queued errors before aborting, so a failed run shows why.
void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "TestCertificateShapes: %s\n", what);
        ERR_print_errors_fp(stderr);
        std::abort();
    }
}

CertificateSpec serverSpec(const std::string& commonName, std::vector<std::string> dnsNames) {
    CertificateSpec spec;
    spec.commonName = commonName;
    spec.dnsNames = std::move(dnsNames);
    return spec;
}

}  // namespace

std::shared_ptr<const TestCertificate> issueWithAltNames(const CertificateSpec& spec,
                                                         const std::string& altNames,
                                                         std::shared_ptr<const TestKey> key,
                                                         const TestCertificate* issuer) {
    CertificateSpec withoutNames = spec;
    // Clearing dnsNames keeps issue from adding a subjectAltName of its own, so the copy carries
    // only the one added below.
    withoutNames.dnsNames.clear();
    const std::shared_ptr<const TestCertificate> issued = TestCertificate::issue(withoutNames, key, issuer);

    // The issued certificate with the names added, signed again.
    X509* certificate = X509_dup(issued->get());
    require(certificate != nullptr, "copy");
    X509V3_CTX context;
    // A self-signed certificate stands as its own issuer in the extension context.
    X509V3_set_ctx(&context, issuer != nullptr ? issuer->get() : certificate, certificate, nullptr, nullptr,
                   0);
    X509_EXTENSION* extension =
        X509V3_EXT_nconf_nid(nullptr, &context, NID_subject_alt_name, altNames.c_str());
    require(extension != nullptr && X509_add_ext(certificate, extension, -1) == 1, "subjectAltName");
    X509_EXTENSION_free(extension);
    // Adding the extension changed the signed content, so the copy is signed again with SHA-256.
    // It is signed by the issuer's key, or by its own key when self-signed. It keeps the serial
    // number, names and validity of the issued certificate.
    EVP_PKEY* signingKey = issuer != nullptr ? issuer->key().get() : key->get();
    require(X509_sign(certificate, signingKey, EVP_sha256()) > 0, "signature");
    return std::make_shared<const TestCertificate>(certificate, std::move(key));
}

TestHierarchy TestHierarchy::make(const std::string& name) {
    CertificateSpec ca;
    ca.isCa = true;
    ca.purpose = CertificateSpec::Purpose::eAny;
    // 3650 days of 86400 seconds, about ten years, for both CAs, since the one spec is reused with
    // only the name changed.
    ca.validUntilSeconds = 3650 * kDay;
    TestHierarchy made;
    ca.commonName = name + " Root CA";
    made.root = TestCertificate::issue(ca, TestKey::generateRsa2048(), nullptr);
    ca.commonName = name + " Intermediate CA";
    made.intermediate = TestCertificate::issue(ca, TestKey::generateRsa2048(), made.root.get());
    return made;
}

TestLeafShapes TestLeafShapes::issue(const TestCertificate& issuer,
                                     const std::shared_ptr<const TestKey>& key) {
    TestLeafShapes made;
    made.valid = TestCertificate::issue(serverSpec("server.test", {"server.test"}), key, &issuer);
    made.altNameOnly = TestCertificate::issue(serverSpec("", {"server.test"}), key, &issuer);
    made.commonNameOnly = TestCertificate::issue(serverSpec("server.test", {}), key, &issuer);
    made.wildcard = TestCertificate::issue(serverSpec("*.b.c", {"*.b.c"}), key, &issuer);
    made.starAlone = TestCertificate::issue(serverSpec("*", {"*"}), key, &issuer);
    made.partialWildcard = TestCertificate::issue(serverSpec("x*.b.c", {"x*.b.c"}), key, &issuer);
    made.address = issueWithAltNames(serverSpec("127.0.0.1", {}), "IP:127.0.0.1,IP:::1", key, &issuer);
    made.addressAsName = TestCertificate::issue(serverSpec("127.0.0.1", {"127.0.0.1"}), key, &issuer);
    // The explicit length 22 keeps the zero byte and ".evil.test" in the string. makeName passes
    // the full size, so all 22 bytes go into the common name.
    made.commonNameZero =
        TestCertificate::issue(serverSpec(std::string("server.test\0.evil.test", 22), {}), key, &issuer);

    CertificateSpec expired = serverSpec("server.test", {"server.test"});
    // Valid from thirty days ago until one day ago.
    expired.validFromSeconds = -30 * kDay;
    expired.validUntilSeconds = -kDay;
    made.expired = TestCertificate::issue(expired, key, &issuer);
    CertificateSpec notYetValid = serverSpec("server.test", {"server.test"});
    notYetValid.validFromSeconds = kDay;
    made.notYetValid = TestCertificate::issue(notYetValid, key, &issuer);
    CertificateSpec sha1Signed = serverSpec("server.test", {"server.test"});
    sha1Signed.sha1Signature = true;
    made.sha1Signed = TestCertificate::issue(sha1Signed, key, &issuer);
    // The only shape with a key of its own, a fresh 1024-bit RSA key.
    made.weakKey = TestCertificate::issue(serverSpec("server.test", {"server.test"}),
                                          TestKey::generateRsa(1024), &issuer);
    return made;
}

}  // namespace qdtest
