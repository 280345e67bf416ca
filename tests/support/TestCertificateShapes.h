// More certificates for the tests of TLS peers and host-name checks, beside the standard set of
// TestCertificates.h: certificates with any subjectAltName entries (IP addresses included), a root
// with an intermediate of its own (to stand for a second, separately trusted authority), and leaves
// of every name shape a host-name check must tell apart. Made at test time with the OpenSSL API
// (RSA-2048, SHA-256). Test code only; objects are immutable once made.
#pragma once

#include <memory>
#include <string>

#include "tests/support/TestCertificates.h"

namespace qdtest {

// A certificate as TestCertificate::issue makes it from spec, whose subjectAltName holds altNames
// in OpenSSL's configuration syntax ("DNS:a.test,IP:127.0.0.1") in place of spec.dnsNames. Aborts
// the program when OpenSSL fails.
std::shared_ptr<const TestCertificate> issueWithAltNames(const CertificateSpec& spec,
                                                         const std::string& altNames,
                                                         std::shared_ptr<const TestKey> key,
                                                         const TestCertificate* issuer);

// A self-signed root CA and an intermediate CA issued by it, each with a key of its own.
struct TestHierarchy {
    std::shared_ptr<const TestCertificate> root;
    std::shared_ptr<const TestCertificate> intermediate;

    // The root is named "<name> Root CA", the intermediate "<name> Intermediate CA".
    static TestHierarchy make(const std::string& name);
};

// Leaves for TLS servers, valid unless said otherwise, one of each name shape.
struct TestLeafShapes {
    std::shared_ptr<const TestCertificate> valid;            // CN and DNS "server.test"
    std::shared_ptr<const TestCertificate> altNameOnly;      // DNS "server.test", no common name
    std::shared_ptr<const TestCertificate> commonNameOnly;   // CN "server.test", no subjectAltName
    std::shared_ptr<const TestCertificate> wildcard;         // CN and DNS "*.b.c"
    std::shared_ptr<const TestCertificate> starAlone;        // CN and DNS "*"
    std::shared_ptr<const TestCertificate> partialWildcard;  // CN and DNS "x*.b.c"
    std::shared_ptr<const TestCertificate> address;          // IP 127.0.0.1 and ::1, CN "127.0.0.1"
    std::shared_ptr<const TestCertificate> addressAsName;   // CN "127.0.0.1" and DNS "127.0.0.1", no IP entry
    std::shared_ptr<const TestCertificate> commonNameZero;  // CN "server.test\0.evil.test", no subjectAltName
    std::shared_ptr<const TestCertificate> expired;         // as valid, ended a day ago
    std::shared_ptr<const TestCertificate> notYetValid;     // as valid, starts in a day
    std::shared_ptr<const TestCertificate> sha1Signed;      // as valid, signed with SHA-1
    std::shared_ptr<const TestCertificate> weakKey;         // as valid, for an RSA-1024 key of its own

    // Every shape issued by issuer for key (the weak key's shape excepted).
    static TestLeafShapes issue(const TestCertificate& issuer, const std::shared_ptr<const TestKey>& key);
};

}  // namespace qdtest
