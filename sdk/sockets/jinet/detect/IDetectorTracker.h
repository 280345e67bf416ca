// The detect processor's only view of its detectors: keeps them in rank order, starts them through
// the run's parallel director, upgrades those waiting for a found proxy, tells how the run stands
// and hands the successful candidates over at the end. Scheduler thread of the run only.
#pragma once

#include <cstdint>

#include "sockets/jinet/connect/JProxyDescriptor.h"
#include "sockets/jinet/connect/JSpecRank.h"
#include "sockets/jinet/detect/IDetectorTarget.h"
#include "sockets/jinet/interface/JDetectionFlags.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JParallelDirector.h"

namespace sockets::jinet {

class ISpecCollector;

class IDetectorTracker : public IDetectorTarget {
public:
    virtual void setDirector(const jscheduler::JParallelDirectorPtr& director) = 0;
    // Not owned; the run's scheduler, whose clock the due times are read on.
    virtual void setScheduler(jscheduler::IScheduler* scheduler) = 0;
    virtual void start() = 0;
    // Upgrades the detectors whose proxy is found's; true when any matched.
    virtual bool applyProxy(const JProxyDescriptor& found, const JSpecRank& rank,
                            const JDetectionFlags& flags) = 0;
    // Starts idle active detectors, highest rank first, while the director has room.
    virtual void startPending() = 0;
    // No active detector idle or running, and none deferred.
    virtual bool isFinished() const = 0;
    // How many unfinished detectors rank ahead of the best success (direct ones counted once), with
    // what that success is; 0xFFFFFFFF, outputs untouched, without a success.
    virtual uint32_t getBestCandidateInfo(bool& bestIsDirect, bool& bestWantsLongerWait) const = 0;
    // Hands the successful candidates, highest rank first, to collector.
    virtual void collectCandidates(ISpecCollector* collector) = 0;
};

}  // namespace sockets::jinet
