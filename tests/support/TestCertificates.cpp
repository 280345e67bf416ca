/*
 * Makes keys and X.509 certificates with OpenSSL at test time and serialises them as DER and PEM.
 * TestCertificate::issue builds each certificate from a CertificateSpec: serial, validity relative
 * to now, subject and issuer names, extensions from addExtensions, then the signature by the
 * issuer's key or its own. TestCertificateSet::instance builds the shared root, intermediate and
 * leaf variants once per process. useAsSystemTrustStore writes chosen roots to a temporary file
 * named by SSL_CERT_FILE. Any OpenSSL failure aborts the program after printing the error queue.
 */
#include "tests/support/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "tests/support/TemporaryFiles.h"

namespace qdtest {

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "TestCertificates: %s\n", what);
    ERR_print_errors_fp(stderr);
    std::abort();
}

void require(bool condition, const char* what) {
    if (!condition) {
        fail(what);
    }
}

std::string bioText(BIO* bio) {
    char* data = nullptr;
    // BIO_get_mem_data yields the length and a pointer into the memory BIO. The bytes are copied
    // here because the caller frees the BIO.
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(size));
}

void addExtension(X509* certificate, X509V3_CTX* context, int nid, const char* value) {
    // The value is parsed in OpenSSL's extension syntax without a configuration database.
    // X509_add_ext stores its own copy, so this one is freed.
    X509_EXTENSION* extension = X509V3_EXT_nconf_nid(nullptr, context, nid, value);
    require(extension != nullptr && X509_add_ext(certificate, extension, -1) == 1, "extension");
    X509_EXTENSION_free(extension);
}

void addExtensions(X509* certificate, const CertificateSpec& spec, const TestCertificate* issuer) {
    X509V3_CTX context;
    // A self-signed certificate is its own issuer in the context, so its authority key identifier
    // refers to its own key.
    X509V3_set_ctx(&context, issuer != nullptr ? issuer->get() : certificate, certificate, nullptr, nullptr,
                   0);
    // The subject key identifier is added first, so that for a self-signed certificate the
    // authority key identifier can take it from the certificate itself.
    addExtension(certificate, &context, NID_subject_key_identifier, "hash");
    addExtension(certificate, &context, NID_authority_key_identifier, "keyid:always");
    if (spec.isCa) {
        addExtension(certificate, &context, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate, &context, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(certificate, &context, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(certificate, &context, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    }
    // eAny adds no extended key usage, so no purpose limit is written.
    if (spec.purpose == CertificateSpec::Purpose::eServer) {
        addExtension(certificate, &context, NID_ext_key_usage, "serverAuth");
    } else if (spec.purpose == CertificateSpec::Purpose::eClient) {
        addExtension(certificate, &context, NID_ext_key_usage, "clientAuth");
    }
    if (!spec.dnsNames.empty()) {
        std::string names;
        for (const std::string& name : spec.dnsNames) {
            // E.g. {"a.test", "b.test"} becomes "DNS:a.test,DNS:b.test". An empty list adds no
            // extension at all.
            names += (names.empty() ? "DNS:" : ",DNS:") + name;
        }
        addExtension(certificate, &context, NID_subject_alt_name, names.c_str());
    }
}

X509_NAME* makeName(const std::string& commonName) {
    X509_NAME* name = X509_NAME_new();
    require(name != nullptr, "name");
    // Every subject carries the organisation "Test", so even a certificate without a common name
    // has a non-empty subject.
    require(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>("Test"), -1, -1, 0) == 1,
            "organisation");
    if (!commonName.empty()) {
        // The size is passed explicitly, so a name with an embedded zero byte is kept whole.
        require(X509_NAME_add_entry_by_NID(name, NID_commonName, MBSTRING_UTF8,
                                           reinterpret_cast<const unsigned char*>(commonName.data()),
                                           static_cast<int>(commonName.size()), -1, 0) == 1,
                "common name");
    }
    return name;
}

std::shared_ptr<const TestCertificate> issueLeaf(const std::shared_ptr<const TestKey>& key,
                                                 const TestCertificate& issuer, long from, long until,
                                                 CertificateSpec::Purpose purpose) {
    // Every leaf from here is named server.test in both places; only validity, purpose and issuer
    // vary.
    CertificateSpec spec;
    spec.commonName = "server.test";
    spec.dnsNames = {"server.test"};
    spec.validFromSeconds = from;
    spec.validUntilSeconds = until;
    spec.purpose = purpose;
    return TestCertificate::issue(spec, key, &issuer);
}

// The temporary folders of useAsSystemTrustStore, removed at exit.
class TemporaryFolders {
public:
    // Runs at program exit, as the object lives in a function-local static.
    ~TemporaryFolders() {
        for (const std::filesystem::path& folder : _folders) {
            removeTemporaryFolder(folder);
        }
    }
    void add(std::filesystem::path folder) { _folders.push_back(std::move(folder)); }

private:
    std::vector<std::filesystem::path> _folders;
};

constexpr long kDay = 86400;

}  // namespace

std::shared_ptr<const TestKey> TestKey::generateRsa(unsigned int bits) {
    // Aborts rather than returning null when generation fails, so callers never check.
    EVP_PKEY* key = EVP_RSA_gen(bits);
    require(key != nullptr, "RSA key generation");
    return std::make_shared<const TestKey>(key);
}

std::string TestKey::privateKeyPem() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    // No cipher and no password, so the key is written unencrypted.
    require(bio != nullptr &&
                PEM_write_bio_PrivateKey(bio.get(), _key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
            "private key PEM");
    return bioText(bio.get());
}

TestCertificate::TestCertificate(X509* certificate, std::shared_ptr<const TestKey> key)
    : _certificate(certificate), _key(std::move(key)) {
    unsigned char* der = nullptr;
    // With a null output pointer i2d_X509 allocates the buffer itself. It is copied into _der and
    // freed, so the encoding is kept without encoding again.
    const int size = i2d_X509(_certificate, &der);
    require(size > 0, "DER encoding");
    _der.assign(der, der + size);
    OPENSSL_free(der);
}

std::shared_ptr<const TestCertificate> TestCertificate::issue(const CertificateSpec& spec,
                                                              std::shared_ptr<const TestKey> key,
                                                              const TestCertificate* issuer) {
    // One counter for all calls and threads, so certificates in a process get distinct serial
    // numbers 1, 2, 3 and so on.
    static std::atomic<long> nextSerial{1};
    X509* certificate = X509_new();
    require(certificate != nullptr, "certificate");
    require(X509_set_version(certificate, X509_VERSION_3) == 1, "version");
    require(ASN1_INTEGER_set(X509_get_serialNumber(certificate), nextSerial++) == 1, "serial number");
    // Both times are offsets in seconds from now, e.g. -86400 sets notBefore one day ago.
    require(X509_gmtime_adj(X509_getm_notBefore(certificate), spec.validFromSeconds) != nullptr,
            "not before");
    require(X509_gmtime_adj(X509_getm_notAfter(certificate), spec.validUntilSeconds) != nullptr, "not after");
    X509_NAME* subject = makeName(spec.commonName);
    require(X509_set_subject_name(certificate, subject) == 1, "subject");
    // A self-signed certificate names itself as issuer. The subject is freed afterwards because
    // X509_set_subject_name keeps its own copy.
    require(X509_set_issuer_name(certificate,
                                 issuer != nullptr ? X509_get_subject_name(issuer->get()) : subject) == 1,
            "issuer");
    X509_NAME_free(subject);
    require(X509_set_pubkey(certificate, key->get()) == 1, "public key");
    addExtensions(certificate, spec, issuer);
    // The issuer's key signs, or the certificate's own key when there is no issuer. SHA-1 is used
    // only when the spec asks for it.
    EVP_PKEY* signingKey = issuer != nullptr ? issuer->key().get() : key->get();
    require(X509_sign(certificate, signingKey, spec.sha1Signature ? EVP_sha1() : EVP_sha256()) > 0,
            "signature");
    return std::make_shared<const TestCertificate>(certificate, std::move(key));
}

std::string TestCertificate::pem() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    require(bio != nullptr && PEM_write_bio_X509(bio.get(), _certificate) == 1, "certificate PEM");
    return bioText(bio.get());
}

bool TestCertificate::writePem(const std::string& path) const {
    return writeTextFile(path, pem());
}

const TestCertificateSet& TestCertificateSet::instance() {
    // Built once, on the first call. C++ makes this static's initialisation thread-safe, so all
    // tests share the same keys and certificates.
    static const TestCertificateSet set = [] {
        TestCertificateSet made;
        const std::shared_ptr<const TestKey> caKey = TestKey::generateRsa2048();
        made.leafKey = TestKey::generateRsa2048();

        CertificateSpec ca;
        ca.isCa = true;
        ca.purpose = CertificateSpec::Purpose::eAny;
        // Both CAs and the unknown root are valid for 3650 days.
        ca.validUntilSeconds = 3650 * kDay;
        ca.commonName = "Test Root CA";
        made.root = TestCertificate::issue(ca, caKey, nullptr);
        ca.commonName = "Test Intermediate CA";
        made.intermediate = TestCertificate::issue(ca, TestKey::generateRsa2048(), made.root.get());
        // The unknown root shares the trusted root's key (one key generation less); its name alone
        // keeps it out of the store.
        ca.commonName = "Unknown Root CA";
        made.unknownRoot = TestCertificate::issue(ca, caKey, nullptr);

        using Purpose = CertificateSpec::Purpose;
        const TestCertificate& issuer = *made.intermediate;
        // Leaves valid from a day ago for 30 days. The expired one ended a day ago and the
        // not-yet-valid one starts in a day. All of them use leafKey.
        made.leaf = issueLeaf(made.leafKey, issuer, -kDay, 30 * kDay, Purpose::eServer);
        made.expiredLeaf = issueLeaf(made.leafKey, issuer, -30 * kDay, -kDay, Purpose::eServer);
        made.notYetValidLeaf = issueLeaf(made.leafKey, issuer, kDay, 30 * kDay, Purpose::eServer);
        made.clientOnlyLeaf = issueLeaf(made.leafKey, issuer, -kDay, 30 * kDay, Purpose::eClient);
        // Signed directly by the unknown root, with no intermediate between.
        made.unknownRootLeaf = issueLeaf(made.leafKey, *made.unknownRoot, -kDay, 30 * kDay, Purpose::eServer);

        CertificateSpec anonymous;
        // Issued by the intermediate from a spec left at its defaults.
        made.noCommonNameLeaf = TestCertificate::issue(anonymous, made.leafKey, &issuer);
        CertificateSpec selfSigned;
        selfSigned.commonName = "server.test";
        selfSigned.dnsNames = {"server.test"};
        // A null issuer makes issue sign with leafKey itself and name the certificate its own
        // issuer.
        made.selfSignedLeaf = TestCertificate::issue(selfSigned, made.leafKey, nullptr);
        CertificateSpec localhost;
        localhost.commonName = "localhost";
        localhost.dnsNames = {"localhost"};
        made.localhostLeaf = TestCertificate::issue(localhost, made.leafKey, &issuer);

        // The signature is the DER's last element, so its last byte is a signature byte.
        made.badSignatureLeaf = made.leaf->der();
        // Flipping the lowest bit of that byte keeps the DER structure intact but makes the
        // signature fail to verify.
        made.badSignatureLeaf.back() ^= 0x01;
        const std::string noCertificate =
            "this is not a DER certificate, only text that looks nothing like one";
        made.garbage.assign(noCertificate.begin(), noCertificate.end());
        return made;
    }();
    return set;
}

bool useAsSystemTrustStore(const std::vector<const TestCertificate*>& roots) {
    // Static, so the folders of every call are removed at program exit rather than when the call
    // returns.
    static TemporaryFolders folders;
    std::string made;
    if (!makeTemporaryFolder("qd-trust", made)) {
        return false;
    }
    const std::filesystem::path folder(made);
    // Registered before any later step can fail, so a half-made folder is still removed.
    folders.add(folder);
    std::error_code error;
    // An empty certs folder, so SSL_CERT_DIR names a directory without certificates and only
    // roots.pem supplies them.
    std::filesystem::create_directory(folder / "certs", error);
    if (error) {
        return false;
    }
    const std::filesystem::path file = folder / "roots.pem";
    std::string pems;
    for (const TestCertificate* root : roots) {
        // The roots' PEM texts are joined into one file; an empty list writes an empty file.
        pems += root->pem();
    }
    if (!writeTextFile(file, pems)) {
        return false;
    }
    // OpenSSL reads SSL_CERT_FILE and SSL_CERT_DIR for its default verify locations. Overwrite 1
    // replaces any earlier values.
    return setenv("SSL_CERT_FILE", file.c_str(), 1) == 0 &&
           setenv("SSL_CERT_DIR", (folder / "certs").c_str(), 1) == 0;
}

}  // namespace qdtest
