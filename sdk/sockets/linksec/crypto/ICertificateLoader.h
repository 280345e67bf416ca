// Loads one of the TLS link's root certificate sets (PEM text) into memory: the live set used with
// the production service or the test set, as a certificate policy chooses. The TLS installer runs a
// loader once when the network layer starts and hands the live block to the TLS context manager,
// which copies the certificates, so the loader may go after that. One thread at a time.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/linksec/crypto/ICertificatePolicy.h"

namespace comm::crypto {

class ICertificateLoader {
public:
    // The live set as PEM text; empty until loaded.
    virtual const QDMemBlock& liveCertificates() const = 0;
    // The test set as PEM text; empty until loaded.
    virtual const QDMemBlock& testCertificates() const = 0;
    // The last successful load was of the live set.
    virtual bool isLive() const = 0;
    // The last successful load was of the test set.
    virtual bool isTest() const = 0;

    virtual ~ICertificateLoader() = default;

    // Loads the set the process's policy chooses (the live set in this system); a failure is handed
    // up and leaves the loader as it was.
    virtual QDResult load() = 0;
    // Loads the set policy chooses: the live set for 1001, else the test set. The policy's failure,
    // or the bare code of a failed load, is handed up.
    virtual QDResult _load(const ICertificatePolicyPtr& policy) = 0;
    // Loads the set of the current mode again; 2019 when nothing was loaded yet.
    virtual QDResult reload() = 0;
    // Fills the live block.
    virtual QDResult loadLive() = 0;
    // Fills the test block.
    virtual QDResult loadTest() = 0;
};

using ICertificateLoaderPtr = std::shared_ptr<ICertificateLoader>;

}  // namespace comm::crypto
