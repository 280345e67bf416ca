// A certificate policy with a fixed answer, chosen when it is made.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/linksec/crypto/ICertificatePolicy.h"

namespace comm::crypto {

class SimpleCertificatePolicy : public ICertificatePolicy {
public:
    explicit SimpleCertificatePolicy(bool live) : live_(live) {}

    // 1001 when made live, else 1000.
    QDResult useLiveCertificates() override;

private:
    bool live_;  // the live set is chosen
};

}  // namespace comm::crypto
