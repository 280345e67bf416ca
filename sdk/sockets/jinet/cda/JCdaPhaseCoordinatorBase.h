// What the two detection phases of a single-address CDA run share: the phase's time-out and
// deadline, its candidates, and the verify coordinator that walks them once detection is over.
// When detection completes the candidates are sorted by the protocol's ranking and verified with
// what is left of the phase's time; the listener then hears once, always as the last step, since
// the run may drop the phase inside that call. A time-out stops detection and verification and
// tells the listener; stop does the same silently. The phases differ in how they
// find candidates (startDetection, stopDetection).
//
// Always held by a shared pointer (its time-out holds it weakly); owns its verify coordinator. Not
// owned: the listener, the protocol and the run's collector, which outlive it. Scheduler thread of
// the run only.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/cda/ICdaPhase.h"
#include "sockets/jinet/detect/IVerifyListener.h"
#include "sockets/jinet/detect/JSpecCollector.h"
#include "sockets/jinet/detect/JVerifyCoordinator.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"

namespace sockets::jinet {

class JCdaPhaseCoordinatorBase : public jscheduler::JTimeoutHelperT<JCdaPhaseCoordinatorBase>,
                                 public std::enable_shared_from_this<JCdaPhaseCoordinatorBase>,
                                 public ICdaPhase,
                                 private IVerifyListener {
public:
    void setConfig(JInetConfig* config) override;
    void setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) override;
    void setTarget(const JAddressPtr& target, const std::shared_ptr<QDMemBlock>& groupData) override;
    void setListener(ICdaPhaseListener* listener) override { listener_ = listener; }
    void setCollector(ISpecCollector* collector) override;
    void setProtocol(IJInetProtocol* protocol) override;

    // Arms the phase's time-out for ms, then starts detection with what is left of it.
    void start(jscheduler::IScheduler* scheduler, uint32_t ms) override;
    void stop() override;

protected:
    // Gives the verify coordinator the candidates and the phase as its listener.
    explicit JCdaPhaseCoordinatorBase(std::shared_ptr<JVerifyCoordinator> verifyCoordinator);

    // Detection is over: logs "Detected %u connections to %s, source: %s", sorts the candidates and
    // verifies them with what is left of the phase's time.
    void detectionCompleted();
    // What is left of the phase's time on the scheduler's clock.
    uint32_t getPhaseRemainingTime() const { return getRemainingTime(); }

    // The candidates detection hands over.
    JSpecCollector& getCandidates() { return candidates_; }
    const JAddressPtr& getTarget() const { return target_; }
    IJInetProtocol* getProtocol() const { return protocol_; }

private:
    // The phase's own detection: begun with ms, ended without its completion being heard.
    virtual void startDetection(jscheduler::IScheduler* scheduler, uint32_t ms) = 0;
    virtual void stopDetection() = 0;

    void _onTimeout() override;
    void verifyCompleted() override;

    const std::shared_ptr<JVerifyCoordinator> verifyCoordinator_;
    ICdaPhaseListener* listener_ = nullptr;  // not owned
    JAddressPtr target_;                     // empty until setTarget
    IJInetProtocol* protocol_ = nullptr;     // not owned
    JSpecCollector candidates_;
};

}  // namespace sockets::jinet
