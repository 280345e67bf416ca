// One verification of CDA Startup's candidate against one target address, run by the startup
// coordinator's parallel director under the director's remaining time. Success is reported to the
// listener with the address first, then to the director as the task's last act (the director may
// hold the last reference to it); a failure or time-out only ends the task. Owns its verifier;
// the listener, configuration and compiler are not owned and outlive the run. Scheduler thread
// only.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/cda/IStartupVerifyListener.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/connect/JSpecExtra.h"
#include "sockets/jinet/detect/IVerifySpecListener.h"
#include "sockets/jinet/detect/JSpecVerifier.h"
#include "sockets/jscheduler/JParallelTaskBase.h"

namespace sockets::jinet {

class JAuthProvider;
class JInetConfig;
class ISpecCompiler;

class JStartupVerifyTask : public jscheduler::JParallelTaskBase, private IVerifySpecListener {
public:
    // Makes the verifier first (its failure passed up), then the task: 2004 when memory runs out.
    static QDResult create(std::shared_ptr<JStartupVerifyTask>& out);

    // Not owned: the startup coordinator.
    void setListener(IStartupVerifyListener* listener) { listener_ = listener; }
    // The address verified (kept for the report) and its group's data block.
    void setTarget(const JAddressPtr& address, const std::shared_ptr<QDMemBlock>& dataBlock);
    void setConfig(JInetConfig* config) { verifier_->setConfig(config); }
    void setCompiler(ISpecCompiler* compiler) { verifier_->setCompiler(compiler); }
    void setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) {
        verifier_->setAuthProvider(provider);
    }
    void setSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& extra) {
        verifier_->setSpec(spec, extra);
    }

    // Verifies under the director's remaining time; may end inside the call.
    void start(jscheduler::IScheduler* scheduler) override;
    // Ends the verification silently.
    void cancel() override;

private:
    explicit JStartupVerifyTask(std::shared_ptr<JSpecVerifier> verifier);

    void specVerified() override;
    void specFailed(const QDResult& failure) override;
    void specTimedOut() override;

    const std::shared_ptr<JSpecVerifier> verifier_;
    IStartupVerifyListener* listener_ = nullptr;  // not owned
    JAddressPtr address_;
};

}  // namespace sockets::jinet
