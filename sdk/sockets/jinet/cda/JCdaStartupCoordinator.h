// One CDA Startup run: reads the one persisted spec of the provider's protocol (the last good one,
// or the manual entry when the manual switches ask for manual use only) through a startup detector
// and checks it by real connections against the first target address at once and, when there
// are more, the next one after 1000 ms, whether or not the first still runs; never a third. The
// first address that verifies wins: the connection spec and its extra go to the provider's collector and the
// listener hears that address. Without a candidate, when every verification failed, or when the
// allotment ends, the listener hears the empty address. Every time-out and delay runs on the
// scheduler's clock.
//
// Calling order: create, setListener, setAddressRegistry, setConfig, setSpecStore, setAuthProvider,
// setPorts, setCollector, setSpecCompiler, then start; stop ends the run without a report. The
// listener hears once per run, as the run's last act. Owns its detector, director and candidate;
// listener, registry, configuration, store, collector and compiler are not owned and must outlive
// the run. One coordinator serves one run; always held by a shared pointer; the provider's
// scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/address/JAddressRegistry.h"
#include "sockets/jinet/cda/ICdaStartupListener.h"
#include "sockets/jinet/cda/IStartupVerifyListener.h"
#include "sockets/jinet/cda/JCdaManualSwitches.h"
#include "sockets/jinet/connect/JPortList.h"
#include "sockets/jinet/detect/ISpecCollector.h"
#include "sockets/jinet/detect/IStartupDetectListener.h"
#include "sockets/jinet/detect/JSpecCollector.h"
#include "sockets/jinet/detect/JStartupDetector.h"
#include "sockets/jscheduler/IParallelDirectorListener.h"
#include "sockets/jscheduler/JMinTimeoutHelperT.h"
#include "sockets/jscheduler/JParallelDirector.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"

namespace sockets::jinet {

class JAuthProvider;
class JConnectionSpecStore;
class JInetConfig;
class ISpecCompiler;

class JCdaStartupCoordinator : public jscheduler::JTimeoutHelperT<JCdaStartupCoordinator>,
                               public jscheduler::JMinTimeoutHelperT<JCdaStartupCoordinator>,
                               private IStartupDetectListener,
                               private IStartupVerifyListener,
                               private jscheduler::IParallelDirectorListener,
                               public std::enable_shared_from_this<JCdaStartupCoordinator> {
public:
    // The delay before the second address is tried.
    static constexpr uint32_t kSecondAddressDelayMs = 1000;

    // Makes the director and the detector first (their failures passed up), then the coordinator:
    // 2004 when memory runs out.
    static QDResult create(std::shared_ptr<JCdaStartupCoordinator>& out);

    // Not owned: the provider.
    void setListener(ICdaStartupListener* listener) { listener_ = listener; }
    // Not owned: the provider's target addresses.
    void setAddressRegistry(JAddressRegistry* registry) { registry_ = registry; }
    // Not owned; read by the manual switches and handed to the detector and the verifiers.
    void setConfig(JInetConfig* config);
    // Not owned: where the persisted spec is read.
    void setSpecStore(JConnectionSpecStore* store) { specStore_ = store; }
    // For the verifiers.
    void setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) { authProvider_ = provider; }
    // The provider's ports: a persisted spec for another port is no candidate.
    void setPorts(const TPortList& ports) { detector_->setAllowedPorts(ports); }
    // Not owned: the provider's collector, which receives the verified spec.
    void setCollector(ISpecCollector* collector) { collector_ = collector; }
    // Not owned: the provider's protocol, whose id chooses the persisted spec.
    void setSpecCompiler(ISpecCompiler* compiler) { compiler_ = compiler; }

    // Runs under allottedMs on the scheduler's clock; the report may come inside the call.
    void start(jscheduler::IScheduler* scheduler, uint32_t allottedMs);
    // Cancels the time-out, the delay, the detector and every verification; no report.
    void stop();

protected:
    void _onTimeout() override { handleTimeout(); }
    void _onMinTimeout() override { handleMinTimeout(); }

private:
    JCdaStartupCoordinator(jscheduler::JParallelDirectorPtr director,
                           std::shared_ptr<JStartupDetector> detector);

    // The allotment ended.
    void handleTimeout();
    // The second-address delay ended.
    void handleMinTimeout();

    void startupDetectCompleted() override;
    void startupSpecVerified(const JAddressPtr& address) override;
    void onParallelTasksFinished(bool decided) override;
    void onParallelTimeout() override;
    void onParallelCapacityAvailable() override {}

    // Queues a verification of the address under the registry's cursor and moves the cursor on;
    // false when there is no address or no task could be made.
    bool addNextVerifyTask();
    // Cancels the time-out and the delay, then tells the listener; the run's last act.
    void finish(const JAddressPtr& address);
    // finish with the empty address.
    void finishEmpty();

    const jscheduler::JParallelDirectorPtr director_;   // runs the verify tasks, no limit
    const std::shared_ptr<JStartupDetector> detector_;  // reads the persisted spec
    ISpecCompiler* compiler_ = nullptr;                 // not owned
    ICdaStartupListener* listener_ = nullptr;           // not owned
    JAddressRegistry* registry_ = nullptr;              // not owned
    ISpecCollector* collector_ = nullptr;               // not owned: the provider's
    JConnectionSpecStore* specStore_ = nullptr;         // not owned
    JInetConfig* config_ = nullptr;                     // not owned
    JSpecCollector candidates_;                         // the detector's; the first is verified
    std::shared_ptr<JAuthProvider> authProvider_;
    JAddressPtr verifiedAddress_;  // the first that verified; null until then
    JCdaManualSwitches switches_;  // choose the persisted spec's source
    bool verified_ = false;        // an address verified in this run
};

}  // namespace sockets::jinet
