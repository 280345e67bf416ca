// Verifies the entries of a connection spec collector in their order, one after the other, until one is
// verified (handed to the verified listener) or the deadline of the walk passes; each entry gets
// what remains of it. The listener hears once that the walk has ended; cancel ends it silently.
// Scheduler thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/detect/IVerifyListener.h"
#include "sockets/jinet/detect/JSpecCollector.h"
#include "sockets/jinet/detect/JSpecVerifier.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"

namespace sockets::jinet {

class JVerifyCoordinator : public jscheduler::JTimeoutHelperT<JVerifyCoordinator>,
                           public std::enable_shared_from_this<JVerifyCoordinator>,
                           private IVerifySpecListener {
public:
    // Makes the verifier too; its failure is passed up.
    static QDResult create(std::shared_ptr<JVerifyCoordinator>& out);

    // Not owned.
    void setCollector(JSpecCollector* collector) { collector_ = collector; }
    // Not owned: receives the verified entry.
    void setVerifiedListener(ISpecCollector* listener) { verifiedListener_ = listener; }
    // Not owned.
    void setListener(IVerifyListener* listener) { listener_ = listener; }
    void setTarget(const JAddressPtr& address, const std::shared_ptr<QDMemBlock>& dataBlock) {
        verifier_->setTarget(address, dataBlock);
    }
    void setConfig(JInetConfig* config) { verifier_->setConfig(config); }
    void setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) {
        verifier_->setAuthProvider(provider);
    }
    void setCompiler(ISpecCompiler* compiler) { verifier_->setCompiler(compiler); }

    void start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs);
    void cancel();

protected:
    void _onTimeout() override;

private:
    explicit JVerifyCoordinator(std::shared_ptr<JSpecVerifier> verifier);

    void verifyNext();
    void complete();

    void specVerified() override;
    void specFailed(const QDResult& failure) override;
    void specTimedOut() override;

    const std::shared_ptr<JSpecVerifier> verifier_;
    JSpecCollector* collector_ = nullptr;         // not owned
    ISpecCollector* verifiedListener_ = nullptr;  // not owned
    IVerifyListener* listener_ = nullptr;         // not owned
    size_t cursor_ = 0;                           // the entry being verified
};

}  // namespace sockets::jinet
