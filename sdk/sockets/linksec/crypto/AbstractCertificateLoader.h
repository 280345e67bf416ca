// The state and the policy logic of a certificate loader: the two blocks and the mode that says which
// of them was loaded last. Derived loaders say where the sets come from (load, loadLive, loadTest).
// One thread at a time.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/linksec/crypto/ICertificateLoader.h"

namespace comm::crypto {

class AbstractCertificateLoader : public ICertificateLoader {
public:
    // What was loaded last.
    enum Mode : uint32_t { eNothing = 0, eLive = 1, eTest = 2 };

    const QDMemBlock& liveCertificates() const override { return live_; }
    const QDMemBlock& testCertificates() const override { return test_; }
    bool isLive() const override { return mode_ == eLive; }
    bool isTest() const override { return mode_ == eTest; }

    QDResult _load(const ICertificatePolicyPtr& policy) override;
    QDResult reload() override;

protected:
    AbstractCertificateLoader() = default;

    // Loads the live set (eLive) or the test set (any other mode) and, on success, sets the loader's
    // mode to eLive or eTest with the information line "AbstractCertificateLoader::_load: loaded live|test
    // certificates". A failure is logged as the error line "AbstractCertificateLoader::_load: failed
    // to load live|test certificates" with its result, leaves the mode, and comes back as its bare
    // code. eNothing: 2019 "Error returned".
    QDResult _load(uint32_t mode);

    // The blocks derived loaders fill.
    QDMemBlock& liveBlock() { return live_; }
    QDMemBlock& testBlock() { return test_; }

private:
    QDMemBlock live_;           // the live set as PEM text; empty until loaded
    QDMemBlock test_;           // the test set as PEM text; empty until loaded
    uint32_t mode_ = eNothing;  // a Mode
};

}  // namespace comm::crypto
