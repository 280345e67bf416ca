// Decides which embedded root set a certificate loader loads: the live set of the production service
// or the test set.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"

namespace comm::crypto {

class ICertificatePolicy {
public:
    virtual ~ICertificatePolicy() = default;

    // 1001 (eYes) for the live set, 1000 (eNo) for the test set, or a failure.
    virtual QDResult useLiveCertificates() = 0;
};

using ICertificatePolicyPtr = std::shared_ptr<ICertificatePolicy>;

}  // namespace comm::crypto
