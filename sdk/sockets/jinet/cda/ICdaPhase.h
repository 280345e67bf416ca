// One detection phase of a single-address CDA run: finds candidates for the target in its own way,
// sorts them by the protocol's ranking and verifies them in that order; a verified spec goes to
// the run's collector. Wired by the setters in their order, started once, and reports once through
// its listener unless stopped. Not owned: everything set by pointer, which outlives the phase.
// Scheduler thread of the run only.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jscheduler/IScheduler.h"

namespace sockets::jinet {

class ICdaPhaseListener;
class IJInetProtocol;
class ISpecCollector;
class JAuthProvider;
class JConnectionSpecStore;
class JInetConfig;

class ICdaPhase {
public:
    virtual ~ICdaPhase() = default;

    virtual void setConfig(JInetConfig* config) = 0;
    virtual void setSpecStore(JConnectionSpecStore* store) = 0;
    virtual void setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) = 0;
    // The address of the run and its group's data in the target registry (may be empty).
    virtual void setTarget(const JAddressPtr& target, const std::shared_ptr<QDMemBlock>& groupData) = 0;
    virtual void setListener(ICdaPhaseListener* listener) = 0;
    // Where verified specs go.
    virtual void setCollector(ISpecCollector* collector) = 0;
    virtual void setProtocol(IJInetProtocol* protocol) = 0;
    // For the log line of the phase's candidates.
    virtual QDString getName() const = 0;
    // Detects, then verifies, for at most ms.
    virtual void start(jscheduler::IScheduler* scheduler, uint32_t ms) = 0;
    // Ends the phase without telling the listener; nothing of it runs afterwards.
    virtual void stop() = 0;
};

using ICdaPhasePtr = std::shared_ptr<ICdaPhase>;

}  // namespace sockets::jinet
