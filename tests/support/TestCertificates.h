// Certificates made at test time with the OpenSSL API (RSA-2048 keys and SHA-256 signatures unless a
// test asks for weak ones), for the tests of certificate checks and TLS peers of every layer: keys
// and certificates to issue at will,
// a standard set (a root, an intermediate and leaves in every state a check must tell apart), and a
// way to make a root the system's only trust anchor for the test process. Test code only.
//
// Typical use in a test program that verifies chains:
//
//     const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
//     ASSERT_TRUE(qdtest::useAsSystemTrustStore({certs.root.get()}));  // before the first check
//
// Objects are immutable once made and may be shared between threads.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qdtest {

// An RSA key pair (2048 bits unless a test asks for a weak one).
class TestKey {
public:
    // A new key pair; aborts the program when OpenSSL cannot make one (a test cannot go on).
    static std::shared_ptr<const TestKey> generateRsa2048() { return generateRsa(2048); }
    // The same of bits bits, for tests of keys that are too weak.
    static std::shared_ptr<const TestKey> generateRsa(unsigned int bits);

    explicit TestKey(EVP_PKEY* key) : _key(key) {}
    ~TestKey() { EVP_PKEY_free(_key); }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;

    EVP_PKEY* get() const { return _key; }
    // The private key, unencrypted PKCS#8 PEM, for a test server.
    std::string privateKeyPem() const;

private:
    EVP_PKEY* _key;  // owned
};

// What a certificate says about itself.
struct CertificateSpec {
    enum class Purpose { eServer, eClient, eAny };

    std::string commonName;               // empty: no common name in the subject; may hold a NUL byte
    std::vector<std::string> dnsNames;    // subjectAltName entries; none when empty
    long validFromSeconds = -86400;       // notBefore, relative to now
    long validUntilSeconds = 30 * 86400;  // notAfter, relative to now
    bool isCa = false;                    // a CA may sign certificates (basicConstraints, keyUsage)
    Purpose purpose = Purpose::eServer;   // extendedKeyUsage: serverAuth, clientAuth, or none at all
    bool sha1Signature = false;           // signed with SHA-1 (a weak chain) instead of SHA-256
};

class TestCertificate {
public:
    // A certificate for key signed with issuer's key, or self-signed when issuer is null; aborts the
    // program when OpenSSL fails.
    static std::shared_ptr<const TestCertificate> issue(const CertificateSpec& spec,
                                                        std::shared_ptr<const TestKey> key,
                                                        const TestCertificate* issuer);

    TestCertificate(X509* certificate, std::shared_ptr<const TestKey> key);
    ~TestCertificate() { X509_free(_certificate); }
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    X509* get() const { return _certificate; }
    const TestKey& key() const { return *_key; }
    const std::vector<uint8_t>& der() const { return _der; }
    std::string pem() const;
    // Writes pem() to path; false when the file cannot be written.
    bool writePem(const std::string& path) const;

private:
    X509* _certificate;                   // owned
    std::shared_ptr<const TestKey> _key;  // the certificate's own key pair
    std::vector<uint8_t> _der;
};

// Certificates in the states a chain check must tell apart. Leaves are for "server.test" (common
// name and DNS name) and are issued by the intermediate unless said otherwise.
struct TestCertificateSet {
    std::shared_ptr<const TestCertificate> root;              // self-signed CA, the one to trust
    std::shared_ptr<const TestCertificate> intermediate;      // CA issued by root
    std::shared_ptr<const TestKey> leafKey;                   // the key of every leaf below, to issue more
    std::shared_ptr<const TestCertificate> leaf;              // valid, for TLS servers
    std::shared_ptr<const TestCertificate> expiredLeaf;       // ended a day ago
    std::shared_ptr<const TestCertificate> notYetValidLeaf;   // starts in a day
    std::shared_ptr<const TestCertificate> clientOnlyLeaf;    // valid, but only for TLS clients
    std::shared_ptr<const TestCertificate> noCommonNameLeaf;  // valid, subject without a common name
    std::shared_ptr<const TestCertificate> selfSignedLeaf;    // valid dates, signed by itself
    std::shared_ptr<const TestCertificate> unknownRoot;       // a self-signed CA nobody trusts
    std::shared_ptr<const TestCertificate> unknownRootLeaf;   // valid dates, issued by unknownRoot
    std::shared_ptr<const TestCertificate> localhostLeaf;     // as leaf, for "localhost" instead
    std::vector<uint8_t> badSignatureLeaf;  // leaf's DER with one byte of its signature changed
    std::vector<uint8_t> garbage;           // bytes that are no certificate

    // Made on first use, once per process (key generation is slow).
    static const TestCertificateSet& instance();
};

// Makes OpenSSL's default verification locations hold exactly roots: writes them to a temporary
// folder, points SSL_CERT_FILE at them and SSL_CERT_DIR at an empty folder. Must run before anything
// in the process builds a store from the default locations; the folder is removed at exit. False when
// the files cannot be written.
bool useAsSystemTrustStore(const std::vector<const TestCertificate*>& roots);

}  // namespace qdtest
