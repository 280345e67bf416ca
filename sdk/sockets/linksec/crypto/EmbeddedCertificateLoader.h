// The certificate loader of the TLS installer: copies the root sets compiled into the library
// (CTrustedCerts). Its policy is the live one: nothing in the system asks for the test set.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/linksec/crypto/AbstractCertificateLoader.h"

namespace comm::crypto {

class EmbeddedCertificateLoader : public AbstractCertificateLoader {
public:
    EmbeddedCertificateLoader() = default;

    // Loads the live set; 2004 when the policy cannot be made, or the load's code with "Error
    // returned".
    QDResult load() override;
    // Copies the embedded live set into the live block; a failure comes with "Error returned".
    QDResult loadLive() override;
    // Copies the embedded test set into the test block; a failure comes with "Error returned".
    QDResult loadTest() override;
};

}  // namespace comm::crypto
