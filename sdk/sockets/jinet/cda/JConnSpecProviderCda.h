// The connection-spec provider that finds the connection spec by connection detection (CDA). It owns a
// detection thread "cda<n>" on which every run goes: a CDA Startup when the thread starts (the persisted spec
// tried again), a FULL CDA when a client finds nothing published, when a socket provider reports a
// failed spec, when the start-up found nothing and when the link comes up or the default route
// changes (a FULL CDA pausing after the addresses that failed tries one that joined since at once,
// when it is asked for), and a CDA Verify of the published spec against an address a client failed on. A
// verified spec is published: stored in the connection-spec store and handed to every waiting client on the
// client's own scheduler thread.
//
// Made only by create, always held by shared pointer: its tasks refer to it weakly and its deleter
// never joins the thread on that thread itself. Clients call the acquisition operations from their
// scheduler threads, the broker's caller the setters, start and stop, the link monitor its three
// notifications from its own thread; everything else runs on the detection thread. The mutex guards
// the published spec and address and the two lists of waiting clients; the store's lock is only ever
// taken inside it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jinet/cda/ICdaListener.h"
#include "sockets/jinet/cda/ICdaStartupListener.h"
#include "sockets/jinet/cda/ICdaVerifyListener.h"
#include "sockets/jinet/cda/JConnSpecProviderBase.h"
#include "sockets/jinet/detect/JSpecCollector.h"
#include "sockets/jinet/interface/IJInetLinkConnectListener.h"
#include "sockets/jscheduler/JSchedulerDriver.h"
#include "sockets/jscheduler/JTriggeredTaskBase.h"

namespace sockets::jinet {

class JCdaCoordinator;
class JCdaStartupCoordinator;
class JCdaVerifyCoordinator;

class JConnSpecProviderCda : public JConnSpecProviderBase,
                             public jscheduler::JSchedulerDriver,
                             public ICdaListener,
                             public ICdaStartupListener,
                             public ICdaVerifyListener,
                             public IJInetLinkConnectListener,
                             public std::enable_shared_from_this<JConnSpecProviderCda> {
public:
    class AcquireSpecTask;

    // The time every detection run is allotted.
    static constexpr uint32_t kRunAllotmentMs = 180000;
    // The longest pause between two passes of the detection thread.
    static constexpr uint32_t kPollMs = 20;

    // A provider for the protocol, its thread named "cda<n>" by the next number of the process's
    // providers; 2004 "Error returned" when it cannot be allocated.
    static QDResult create(std::shared_ptr<IJInetProtocol> protocol,
                           std::shared_ptr<JConnSpecProviderCda>& out);
    // A thread still running is stopped and joined (never on the thread itself: see create).
    ~JConnSpecProviderCda() override;

    // Registers with the configuration's link monitor, if any, and starts the detection thread,
    // which begins with a CDA Startup.
    void start() override;
    // Unregisters from the link monitor, refuses further runs and ends the thread. On the detection
    // thread itself, which cannot wait for its own end, the end is only requested: a later stop or
    // the destructor on another thread joins it.
    void stop() override;
    // The published spec inside the call; else the client waits for the next publication and a
    // FULL CDA is requested.
    void acquireSpec(jscheduler::IScheduler* scheduler, const IConnectionSpecListenerPtr& listener) override;
    // Every request of the listener, waiting or already handed its spec, is withdrawn from scheduler.
    void cancelAcquire(jscheduler::IScheduler* scheduler, IConnectionSpecListener* listener) override;
    void requestCda() override;
    // The published spec inside the call when address is the one it was published for; else the
    // client waits and a CDA Verify of the published spec against address is requested, by name
    // when the published spec is or possibleResolveFailure says so. Without a published spec, as
    // acquireSpec.
    void reacquireSpec(const JAddressPtr& address, bool possibleResolveFailure,
                       jscheduler::IScheduler* scheduler,
                       const IConnectionSpecListenerPtr& listener) override;

    // The runs' reports, on the detection thread.
    void cdaFinished(const JAddressPtr& address) override;
    void startupFinished(const JAddressPtr& address) override;
    void verifyFinished(const JAddressPtr& address) override;

    // From the link monitor's thread: each queues its work on the detection thread.
    void linkConnectionEstablished(uint32_t kind) override;
    void linkConnectionLost() override;
    void defaultRouteChanged(uint32_t kind) override;

protected:
    // Queues the CDA Startup.
    QDResult onThreadStarted() override;
    // Stops and drops every run.
    void onThreadStopping() override;

private:
    friend class JConnSpecProviderCdaTestPeer;

    template <void (JConnSpecProviderCda::*Operation)()>
    class ProviderTaskT;

    // Numbers the providers' threads; process-wide.
    static std::atomic<uint32_t> providerCount_;

    explicit JConnSpecProviderCda(std::shared_ptr<IJInetProtocol> protocol);
    // "cda<n>" with the next number, cut to 32 characters.
    static QDString nextThreadName();

    // The deleter of create's pointer: deletes at once, except on the detection thread, where the
    // thread is told to end and deletes the provider as its last step.
    static void dispose(JConnSpecProviderCda* provider);
    void onThreadExit() override;

    // The kicks, on the detection thread; each does nothing once stopping or without a link.
    void startStartupCda();
    void startCda();
    void startVerifyCda(const JConnectionSpecPtr& spec, const JAddressPtr& address);
    void startCdaForLink();
    void startCdaForRoute();
    void handleLinkConnectionLost();

    // The kicks and the link notifications, queued on the detection thread.
    using KickCdaTask = ProviderTaskT<&JConnSpecProviderCda::startCda>;
    using KickCdaStartupTask = ProviderTaskT<&JConnSpecProviderCda::startStartupCda>;
    class KickCdaVerifyTask;
    using NotifyLinkConnectionEstablishedTask = ProviderTaskT<&JConnSpecProviderCda::startCdaForLink>;
    using NotifyLinkConnectionLostTask = ProviderTaskT<&JConnSpecProviderCda::handleLinkConnectionLost>;
    using NotifyDefaultRouteChangedTask = ProviderTaskT<&JConnSpecProviderCda::startCdaForRoute>;

    // A start-up or FULL run, made and given what both take, in their order: the provider as its
    // listener, the targets, the configuration, the store, the authentication provider, the ports
    // and the collector. 2035 as checkServices.
    template <class TRun>
    QDResult createSearchRun(std::shared_ptr<TRun>& run);
    QDResult setupStartupCda();
    QDResult runFullCda();
    QDResult setupFullCda();
    QDResult setupVerifyCda(const JConnectionSpecPtr& spec, const JAddressPtr& address);
    // Whether a run may be set up: 2035 without a configuration or a spec store.
    QDResult checkServices() const;
    // Whether the configured link monitor reports no link; without a monitor never.
    bool isLinkDown() const;
    // Stops and drops every run.
    void stopRuns();

    void requestVerify(const JConnectionSpecPtr& spec, const JAddressPtr& address);
    // Queues task on the detection thread; a refusal (stopping) is only logged.
    void inject(const jscheduler::ISchedulerTaskPtr& task);
    // Adds a waiting client on its scheduler; mutex held.
    void addAcquirer(jscheduler::IScheduler* scheduler, const IConnectionSpecListenerPtr& listener);
    // For the delivery of task: whether it is still registered; its client's every request is
    // withdrawn as by cancelAcquire, or when the client is gone (listener null) the task alone.
    bool withdrawForDelivery(jscheduler::IScheduler* scheduler, const AcquireSpecTask* task,
                             IConnectionSpecListener* listener);
    void publishSpec(const JConnectionSpecPtr& spec, const JAddressPtr& address);
    // Publishes the collector's first entry, when there is one, and clears the collector.
    bool publishCollected(const JAddressPtr& address);
    // Keeps a coordinator that has just reported until the thread's next pass: its own code is
    // still running.
    void retire(std::shared_ptr<void> coordinator);
    void releaseRetired();

    std::atomic<bool> stopping_{false};
    // Set by release on the detection thread: the thread deletes the provider as its last step.
    std::atomic<bool> deleteOnExit_{false};
    QDThreadMutex mutex_;               // guards the four fields below
    JConnectionSpecPtr publishedSpec_;  // empty until the first publication
    JAddressPtr publishedAddress_;      // the address publishedSpec_ was found or verified on
    std::vector<std::shared_ptr<AcquireSpecTask>> pending_;    // waiting for the next publication
    std::vector<std::shared_ptr<AcquireSpecTask>> signalled_;  // handed a spec, not yet run
    // Detection thread only from here on.
    JSpecCollector collector_;  // the verified spec of the current run
    std::shared_ptr<JCdaCoordinator> fullCoordinator_;
    std::shared_ptr<JCdaStartupCoordinator> startupCoordinator_;
    std::shared_ptr<JCdaVerifyCoordinator> verifyCoordinator_;
    std::vector<std::shared_ptr<void>> retired_;  // released at the thread's next pass
};

// One waiting client on its own scheduler: the publication hands it the connection spec and sets its event,
// and it delivers on the client's thread while it is still registered and the provider and the client are
// still there. Refers to both weakly.
class JConnSpecProviderCda::AcquireSpecTask : public jscheduler::JTriggeredTaskBase {
public:
    AcquireSpecTask(std::weak_ptr<JConnSpecProviderCda> provider, const IConnectionSpecListenerPtr& listener);

    // The provider's mutex held.
    void setSpec(const JConnectionSpecPtr& spec);
    // Names the client; never followed.
    const IConnectionSpecListener* getListenerIdentity() const { return listenerIdentity_; }

    void executeTask(jscheduler::IScheduler* scheduler) override;

private:
    const std::weak_ptr<JConnSpecProviderCda> provider_;
    const std::weak_ptr<IConnectionSpecListener> listener_;
    const IConnectionSpecListener* const listenerIdentity_;
    JConnectionSpecPtr spec_;  // empty until the publication; written under the provider's mutex
};

using JConnSpecProviderCdaPtr = std::shared_ptr<JConnSpecProviderCda>;

}  // namespace sockets::jinet
