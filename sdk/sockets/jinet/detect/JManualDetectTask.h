// Resolves the proxy of one manual candidate as a task of the manual phase's director: fills the
// candidate's proxy with the addresses found and ends; ends as well when the look-up finds nothing,
// so an unresolvable name does not hold the phase until its time-out. Held by shared pointer by the
// director; the candidate is shared with the detector. Scheduler thread of the run only.
#pragma once

#include <memory>

#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/connect/JProxyHostPort.h"
#include "sockets/jinet/sniff/IProxyCollector.h"
#include "sockets/jinet/sniff/JProxyResolver.h"
#include "sockets/jscheduler/JParallelTaskBase.h"

namespace sockets::jinet {

class JManualDetectTask : public jscheduler::JParallelTaskBase, public IProxyCollector {
public:
    JManualDetectTask(JConnectionSpecPtr spec, const JProxyHostPort& proxy);

    void start(jscheduler::IScheduler* scheduler) override;
    // Nothing: the look-up is the director's own task and is cancelled with it.
    void cancel() override;

    void addProxy(const JProxyDescriptor& proxy, const JSpecRank& rank,
                  const JDetectionFlags& flags) override;
    void proxyUnresolved(const JProxyHostPort& proxy) override;

private:
    const JConnectionSpecPtr spec_;
    const JProxyHostPort proxy_;
    JProxyResolver resolver_;
};

}  // namespace sockets::jinet
