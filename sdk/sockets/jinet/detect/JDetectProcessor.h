// Answers, for one target address, which ways of reaching it work now and which is best. It makes
// the direct detectors for every target port at the start and the proxied ones for every proxy
// that discovery reports, runs them side by side (at most 9 at once) with start delays that favour
// the better-ranked ways, and once a detector has succeeded waits for a better one for as long as
// the unfinished better-ranked detectors justify. At the end it hands the successful candidates,
// best first, to the connection spec collector and tells its listener. One run per processor.
//
// Made only by create, so always owned by a shared pointer; owns its parallel director and
// tracker. Not owned: the scheduler, the listener, the collector, the generator and the
// configuration, which outlive the run. Scheduler thread of the run only; no lock.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/JPortList.h"
#include "sockets/jinet/detect/ICandidateCollector.h"
#include "sockets/jinet/detect/JDetectorTracker.h"
#include "sockets/jinet/sniff/IProxyListener.h"
#include "sockets/jscheduler/IParallelDirectorListener.h"
#include "sockets/jscheduler/ISchedulerTask.h"
#include "sockets/jscheduler/JMinTimeoutHelperT.h"
#include "sockets/jscheduler/JParallelDirector.h"

namespace sockets::jinet {

class ICandidateGenerator;
class IDetectProcessorListener;
class ISpecCollector;
class JInetConfig;

class JDetectProcessor : public IProxyListener,
                         public jscheduler::JMinTimeoutHelperT<JDetectProcessor>,
                         public jscheduler::IParallelDirectorListener,
                         private ICandidateCollector,
                         public std::enable_shared_from_this<JDetectProcessor> {
    class CreateTag {
        friend class JDetectProcessor;
        explicit CreateTag() = default;
    };

public:
    // Posted to end the run outside the call that found it over; nothing once the processor is
    // gone or the task disarmed.
    class DeferredFinalizeTask : public jscheduler::ISchedulerTask {
    public:
        void arm(JDetectProcessor* processor, std::weak_ptr<JDetectProcessor> self);
        void disarm();
        bool isArmed() const { return processor_ != nullptr; }
        void executeTask(jscheduler::IScheduler* scheduler) override;

    private:
        JDetectProcessor* processor_ = nullptr;  // null while not armed
        std::weak_ptr<JDetectProcessor> self_;   // empty while not armed
    };

    // How many detectors run at once at most.
    static constexpr uint32_t kMaxRunning = 9;

    // 2000 with a new processor; the director's failure passed up, or 2004.
    static QDResult create(std::shared_ptr<JDetectProcessor>& out);
    JDetectProcessor(CreateTag, jscheduler::JParallelDirectorPtr director, JDetectorTrackerPtr tracker);

    void setListener(IDetectProcessorListener* listener) { listener_ = listener; }
    void setCollector(ISpecCollector* collector) { collector_ = collector; }
    void setConfig(JInetConfig* config) { config_ = config; }
    void setTarget(const JAddressPtr& address, const std::shared_ptr<QDMemBlock>& serverId);
    void setPorts(const PortList& ports) { ports_ = ports; }
    void setCandidateGenerator(const ICandidateGenerator* generator) { generator_ = generator; }

    // Begins the run; ms is the overall limit of the run's detectors. Listener, collector,
    // configuration, target and generator must be set.
    void start(jscheduler::IScheduler* scheduler, uint32_t ms);
    // No more proxies will be reported.
    void proxyDiscoveryCompleted();
    // Ends the run without telling the listener; the successful candidates still reach the collector.
    void stop();

    void addProxy(const JProxyDescriptor& proxy, const JSpecRank& rank,
                  const JDetectionFlags& flags) override;

    // Nothing: a director with nothing running does not end the run.
    void onParallelTasksFinished(bool decided) override;
    void onParallelTimeout() override;
    void onParallelCapacityAvailable() override;

    // The wait for a better candidate ran out.
    void waitTimeout();

private:
    void candidateSucceeded(JConnectDetectorBase* detector) override;
    void candidateFailed(JConnectDetectorBase* detector) override;
    void _onMinTimeout() override { waitTimeout(); }

    // The target has what the variant connects to: a host name when byName or useIpv6, else a
    // literal IPv4 address.
    bool targetHas(bool byName, bool useIpv6) const;
    void createDirectDetector(bool byName, bool useIpv6, uint32_t index);
    void createProxyDetector(bool byName, bool useIpv6, const JProxyDescriptor& proxy, const JSpecRank& rank,
                             const JDetectionFlags& flags);
    // Wires the detector to the run and hands it to the tracker.
    void handOver(const JConnectDetectorBasePtr& detector, int32_t delayMs);
    // Starts or moves the wait for a better candidate from how the run stands.
    void recomputeWait();
    // Discovery over and every detector finished: the finalize task is posted.
    void checkForEnd();
    // Finished: the candidates to the collector, then the listener told.
    void finish();

    const jscheduler::JParallelDirectorPtr director_;
    const JDetectorTrackerPtr tracker_;
    bool discoveryCompleted_ = false;
    bool finished_ = false;                           // every later event is ignored
    ISpecCollector* collector_ = nullptr;             // not owned
    jscheduler::IScheduler* scheduler_ = nullptr;     // not owned
    IDetectProcessorListener* listener_ = nullptr;    // not owned
    const ICandidateGenerator* generator_ = nullptr;  // not owned
    JInetConfig* config_ = nullptr;                   // not owned
    JAddressPtr address_;
    std::shared_ptr<QDMemBlock> serverId_;  // may be empty
    PortList ports_;
    std::shared_ptr<DeferredFinalizeTask> finalizeTask_;  // made at start
};

using JDetectProcessorPtr = std::shared_ptr<JDetectProcessor>;

}  // namespace sockets::jinet
