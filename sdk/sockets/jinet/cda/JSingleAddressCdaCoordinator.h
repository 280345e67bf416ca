// Runs the detection phases of one target address in turn for the full CDA run: the Manual phase
// when manual entries are in use, then the CDA phase unless the manual entries alone are to be used
// (the switches, read afresh at every start). The first phase that leaves a spec in the collector
// ends the address with success; when none is left it has failed. The listener hears once per start
// with the target (success, failure, time-out, or phases that could not be made), never after stop.
//
// Made once per full run by create and reused for every address; always held by a shared pointer
// (its time-out holds it weakly). Owns its phases. Not owned: the listener, configuration, spec
// store, collector and protocol, which outlive it. Scheduler thread of the run only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/cda/ICdaPhase.h"
#include "sockets/jinet/cda/ICdaPhaseListener.h"
#include "sockets/jinet/cda/JCdaManualSwitches.h"
#include "sockets/jinet/connect/JPortList.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"

namespace sockets::jinet {

class ICdaListener;
class IJInetProtocol;
class JAuthProvider;
class JConnectionSpecStore;
class JInetConfig;
class JSpecCollector;

class JSingleAddressCdaCoordinator : public jscheduler::JTimeoutHelperT<JSingleAddressCdaCoordinator>,
                                     public std::enable_shared_from_this<JSingleAddressCdaCoordinator>,
                                     private ICdaPhaseListener {
    // Keeps construction to create.
    class CreateTag {
        friend class JSingleAddressCdaCoordinator;
        explicit CreateTag() = default;
    };

public:
    // 2000 with a new coordinator; 2004 when it cannot be allocated.
    static QDResult create(std::shared_ptr<JSingleAddressCdaCoordinator>& out);
    explicit JSingleAddressCdaCoordinator(CreateTag);

    // The full run; told once per start.
    void setListener(ICdaListener* listener) { listener_ = listener; }
    // Also where the switches are read.
    void setConfig(JInetConfig* config);
    void setSpecStore(JConnectionSpecStore* store) { store_ = store; }
    void setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) { authProvider_ = provider; }
    void setPorts(const PortList& ports) { ports_ = ports; }
    // The provider's collector: verified specs go there, and an entry in it means success.
    void setCollector(JSpecCollector* collector) { collector_ = collector; }
    void setProtocol(IJInetProtocol* protocol) { protocol_ = protocol; }
    // The address of the next run and its group's data in the target registry (may be empty).
    void setTarget(const JAddressPtr& target, const std::shared_ptr<QDMemBlock>& groupData);

    // Runs the phases for at most ms; each phase gets what is left of it when it starts. The
    // earlier run's phases are dropped. Everything above must be set.
    void start(jscheduler::IScheduler* scheduler, uint32_t ms);
    // Ends the run without telling the listener; the current phase is stopped.
    void stop();

    // The current target; empty before the first setTarget.
    const JAddressPtr& getAddress() const { return target_; }

private:
    void _onTimeout() override { handleTimeout(); }
    void handleTimeout();
    void phaseFinished() override;

    // The phases the switches ask for, wired, in their order; the first factory failure is passed up.
    QDResult buildPhases();
    void addPhase(const ICdaPhasePtr& phase);
    // Starts the current phase, or ends the run as failed when none is left.
    void runCurrentPhase();
    // Stops the current phase, if any, and drops every phase.
    void dropPhases();
    // The time-out cancelled, "CDA to <target>, <outcome>" logged, then the listener told (last: it
    // may drop this coordinator).
    void finish(const char* outcome);

    ICdaListener* listener_ = nullptr;       // not owned
    JInetConfig* config_ = nullptr;          // not owned
    JConnectionSpecStore* store_ = nullptr;  // not owned
    std::shared_ptr<JAuthProvider> authProvider_;
    JSpecCollector* collector_ = nullptr;    // not owned
    IJInetProtocol* protocol_ = nullptr;     // not owned
    JAddressPtr target_;                     // empty until setTarget
    std::shared_ptr<QDMemBlock> groupData_;  // may be empty
    PortList ports_;
    JCdaManualSwitches switches_;
    std::vector<ICdaPhasePtr> phases_;  // rebuilt at every start
    size_t current_ = 0;                // index into phases_; phases_.size(): none
};

using JSingleAddressCdaCoordinatorPtr = std::shared_ptr<JSingleAddressCdaCoordinator>;

}  // namespace sockets::jinet
