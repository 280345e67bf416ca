// The root certificates the TLS link trusts on its own, compiled into the library as PEM text
// ("-----BEGIN CERTIFICATE-----", Base64 lines of at most 64 characters, "-----END CERTIFICATE-----",
// every line ended by "\n"): the live set of 16 public root authorities, and the test set of two of
// them and the project's test root. The texts are made at build time from the PEM files in roots/
// (the list there names each certificate with its fingerprint and expiry date). Constant data; safe
// on any thread.
#pragma once

#include "qdrt/core/QDResult.h"

class QDMemBlock;

namespace linksec::stream::certs {

class CTrustedCerts {
public:
    CTrustedCerts() = delete;

    // Makes block a copy of text without its terminating zero. 2005 for a null text; a block that
    // cannot be resized gives its code with "## SLS  <location>".
    static QDResult loadText(const char* text, QDMemBlock& block);
    // loadText with the live set.
    static QDResult loadLive(QDMemBlock& block);
    // loadText with the test set.
    static QDResult loadTest(QDMemBlock& block);

private:
    // Defined by the source generated from roots/ at build time.
    static const char kLiveText[];
    static const char kTestText[];
};

}  // namespace linksec::stream::certs
