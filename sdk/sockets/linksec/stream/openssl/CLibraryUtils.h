// The OpenSSL side of the TLS link: starting the library (also as the runtime initialiser of order
// 1), installing the trusted root certificates of a PEM bundle into an SSL context, and the
// certificate text for the log. Static functions that keep no state of their own except the
// process-wide switch; safe on any thread. Every function that touches OpenSSL objects first
// requires the crypto library manager to be started and answers 2021 "Error returned" otherwise.
// Failure texts begin with "## SLS " and the location; OpenSSL's failures carry the calling
// thread's OpenSSL error queue as appended lines.
#pragma once

#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdint>

#include "qdrt/core/QDResult.h"

class QDMemBlock;
class QDString;

namespace linksec::stream::openssl {

class CLibraryUtils {
public:
    CLibraryUtils() = delete;

    // The switch "the TLS link starts OpenSSL itself": 0 at load time; the network interface stores
    // the library's value here, before the runtime initialisers run, for onRuntimeInit to read.
    static void setSslLibraryInit(int32_t value);

    // The runtime initialiser (order 1): with the switch at 0, 2000 without touching OpenSSL; otherwise
    // initializeLibrary, its failure handed up.
    static QDResult onRuntimeInit();

    // Starts libssl with its error strings and seeds the random generator when it is not yet seeded.
    // 2021 "Error returned" when the crypto library manager is not started; 2020 "Error returned" with
    // the OpenSSL errors when libssl does not start. Repeat calls are harmless; every context set-up
    // runs it.
    static QDResult initializeLibrary();

    // Installs every currently valid certificate of a PEM bundle ("-----BEGIN CERTIFICATE-----" to
    // "-----END CERTIFICATE-----" blocks) into the context's certificate store. A certificate outside
    // its validity period is skipped with the debug line "## SLS  - Trusted Certificate at index <n>
    // expired." (n counted from 1). 2000 with the debug line "## SLS  - Successfully installed <n>
    // trusted certificate(s)." when one or more were installed; 2008 when none were; any other failure
    // of one certificate ends the call with its result.
    static QDResult addTrustedCerts(const QDMemBlock& bundle, SSL_CTX* context);

    // The log text of a certificate: "Subject Name:<...>\n", "Issuer Name:<...>\n" and the certificate
    // in PEM form. 2021 "Error returned" for a null certificate; 2004 when the text cannot be built.
    static QDResult getCertificateText(X509* certificate, QDString& out);

    // Finds a block in text from offset on: from the first occurrence of begin (or from offset with a
    // null begin) through the first occurrence of end at or after it (the last one with lastEnd), both
    // markers included; to the end of the text with a null end. start is the block's position in text,
    // length its size. 2021 "Error returned" when offset lies beyond the text; 2008 "## SLS  <location>"
    // when a marker is not found; 2005 for a text of 4 GiB or more.
    static QDResult findBlock(const QDMemBlock& text, uint32_t offset, const char* begin, const char* end,
                              bool lastEnd, uint32_t& start, uint32_t& length);

    // Installs the one PEM certificate at bundle[start, start + length) into the context's store.
    // 2021 "Error returned" when the range passes the bundle's end or context is null; 2017 for bytes
    // that are no PEM certificate; 9001 for a certificate outside its validity period; 2004 when the
    // store refuses it; OpenSSL's errors appended to each.
    static QDResult addTrustedCert(const QDMemBlock& bundle, uint32_t start, uint32_t length,
                                   SSL_CTX* context);

    // notValid is false only when the certificate's validity period has begun and not yet ended. 2017
    // with the OpenSSL errors when either time cannot be read.
    static QDResult checkValidity(X509* certificate, bool& notValid);

    // A read-only memory BIO over bytes, which must outlive it; the caller frees it. 2004 with the
    // OpenSSL errors when it cannot be made.
    static QDResult createMemoryBio(const uint8_t* bytes, uint32_t length, BIO*& out);

    // The text held by a memory BIO, up to its first zero byte. 2020 with the OpenSSL errors for a
    // null BIO or one whose text cannot be read.
    static QDResult readMemoryBio(BIO* bio, QDString& out);
};

}  // namespace linksec::stream::openssl
