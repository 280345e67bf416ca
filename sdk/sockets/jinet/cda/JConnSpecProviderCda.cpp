/*
 * Finds and hands out the connection spec from detection runs on a dedicated driver thread. Client
 * calls and link-monitor notifications do not run detection themselves: they queue weakly bound
 * tasks with inject, and the tasks start the start-up, FULL or verify coordinators on that thread.
 * A finished run publishes the collector's first entry under mutex_: each client in pending_ gets
 * the spec and its event set, then moves to signalled_. Its AcquireSpecTask then withdraws itself
 * and delivers on the client's scheduler. Finished coordinators wait in retired_ until the
 * thread's next pass, and dispose keeps the thread from ever joining itself.
 */
#include "sockets/jinet/cda/JConnSpecProviderCda.h"

#include <algorithm>
#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDMutexLock.h"
#include "sockets/jinet/cda/JCdaCoordinator.h"
#include "sockets/jinet/cda/JCdaStartupCoordinator.h"
#include "sockets/jinet/cda/JCdaVerifyCoordinator.h"
#include "sockets/jinet/interface/JConnectionSpecStore.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jscheduler/JSchedulerWakeup.h"
#include "sockets/jscheduler/JWeakSelf.h"

namespace sockets::jinet {

using jscheduler::IScheduler;

namespace {

// The thread's name is cut to this many characters.
constexpr size_t kThreadNameLimit = 32;

// A null pointer is skipped, so callers can drop every run kind without checking which ones exist.
// The run is stopped before this reference goes, so it does no more work even if others still hold
// it.
template <class TCoordinator>
void stopAndDrop(std::shared_ptr<TCoordinator>& coordinator) {
    if (coordinator != nullptr) {
        coordinator->stop();
        coordinator.reset();
    }
}

}  // namespace

// Pre-incremented by nextThreadName, so the first provider's thread is "cda1", the second's
// "cda2".
std::atomic<uint32_t> JConnSpecProviderCda::providerCount_{0};

// Calls one operation of the provider on the detection thread while the provider lives.
template <void (JConnSpecProviderCda::*Operation)()>
class JConnSpecProviderCda::ProviderTaskT : public jscheduler::ISchedulerTask {
public:
    explicit ProviderTaskT(std::weak_ptr<JConnSpecProviderCda> provider) : provider_(std::move(provider)) {}

    // The strong pointer lives only for the call. A queued task never keeps the provider alive,
    // and after the provider is gone it does nothing. When this is the last reference, dispose
    // runs on the detection thread and takes its deferred path.
    void executeTask(IScheduler* /*scheduler*/) override {
        if (const std::shared_ptr<JConnSpecProviderCda> provider = provider_.lock()) {
            ((*provider).*Operation)();
        }
    }

private:
    const std::weak_ptr<JConnSpecProviderCda> provider_;
};

class JConnSpecProviderCda::KickCdaVerifyTask : public jscheduler::ISchedulerTask {
public:
    // Spec and address are captured when the verify is requested, so the run checks the spec as it
    // was then.
    KickCdaVerifyTask(std::weak_ptr<JConnSpecProviderCda> provider, JConnectionSpecPtr spec,
                      JAddressPtr address)
        : provider_(std::move(provider)), spec_(std::move(spec)), address_(std::move(address)) {}

    void executeTask(IScheduler* /*scheduler*/) override {
        if (const std::shared_ptr<JConnSpecProviderCda> provider = provider_.lock()) {
            provider->startVerifyCda(spec_, address_);
        }
    }

private:
    const std::weak_ptr<JConnSpecProviderCda> provider_;
    const JConnectionSpecPtr spec_;
    const JAddressPtr address_;
};

// The raw identity is taken now, while the listener surely lives, so that cancelAcquire can still
// match this task by address.
JConnSpecProviderCda::AcquireSpecTask::AcquireSpecTask(std::weak_ptr<JConnSpecProviderCda> provider,
                                                       const IConnectionSpecListenerPtr& listener)
    : JTriggeredTaskBase("AcquireSpecTrigger", true),
      provider_(std::move(provider)),
      listener_(listener),
      listenerIdentity_(listener.get()) {}

// The spec is written before the event is set, so the triggered task always reads it. If setting
// the event fails, this is only logged and the task stays in signalled_ without running.
void JConnSpecProviderCda::AcquireSpecTask::setSpec(const JConnectionSpecPtr& spec) {
    spec_ = spec;
    qdReportResultIfError(QDLogLevel::eError, getEvent()->set(), QD_LOCATION);
}

// Without the provider nothing is delivered. Delivery happens only when withdrawForDelivery found
// the task still in signalled_, that is, published and not cancelled, and the client still exists.
void JConnSpecProviderCda::AcquireSpecTask::executeTask(IScheduler* scheduler) {
    const std::shared_ptr<JConnSpecProviderCda> provider = provider_.lock();
    if (provider == nullptr) {
        return;
    }
    const IConnectionSpecListenerPtr listener = listener_.lock();
    // Leaving the provider's lists, under its mutex, is what makes spec_ readable here.
    if (provider->withdrawForDelivery(scheduler, this, listener.get()) && listener != nullptr) {
        listener->handleSpecAcquired(spec_);
    }
}

QDResult JConnSpecProviderCda::create(std::shared_ptr<IJInetProtocol> protocol,
                                      std::shared_ptr<JConnSpecProviderCda>& out) {
    auto* provider = new (std::nothrow) JConnSpecProviderCda(std::move(protocol));
    if (provider == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    try {
        out = std::shared_ptr<JConnSpecProviderCda>(provider, &JConnSpecProviderCda::dispose);
    } catch (const std::bad_alloc&) {
        // The deleter has run.
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

// The thread name is built before the driver base, so each provider takes its number at
// construction.
JConnSpecProviderCda::JConnSpecProviderCda(std::shared_ptr<IJInetProtocol> protocol)
    : JConnSpecProviderBase(std::move(protocol)), JSchedulerDriver(nextThreadName(), kPollMs) {}

// After dispose on the detection thread, onThreadExit deletes the provider and there is nothing to
// join. Otherwise the caller is another thread, so joining cannot deadlock.
JConnSpecProviderCda::~JConnSpecProviderCda() {
    if (deleteOnExit_.load()) {
        // The thread's last step: it has ended.
        return;
    }
    stopping_.store(true);
    qdReportResultIfError(QDLogLevel::eError, requestStop(), QD_LOCATION);
    join();
}

QDString JConnSpecProviderCda::nextThreadName() {
    QDString name;
    static_cast<void>(name.format(kThreadNameLimit, "cda%u", ++providerCount_));
    return name;
}

// Deleting on the detection thread would run the destructor's join on the thread being joined. So
// that thread is told to end, keeps the join for its exit, and deletes the provider in
// onThreadExit.
void JConnSpecProviderCda::dispose(JConnSpecProviderCda* provider) {
    if (!provider->isDriverThread()) {
        delete provider;
        return;
    }
    provider->deleteOnExit_.store(true);
    provider->stopping_.store(true);
    provider->leaveJoinToExit();
    qdReportResultIfError(QDLogLevel::eError, provider->requestStop(), QD_LOCATION);
}

// The flag is set only by dispose. A provider deleted normally is already being destroyed by
// another thread here.
void JConnSpecProviderCda::onThreadExit() {
    if (deleteOnExit_.load()) {
        delete this;
    }
}

// The monitor gets a weak self, so registering does not keep the provider alive. A failed thread
// start is only logged.
void JConnSpecProviderCda::start() {
    JInetConfig* config = getConfig();
    if (config != nullptr && config->hasLinkMonitor()) {
        config->getLinkMonitor()->addListener(
            jscheduler::weakSelfAs(*this, static_cast<IJInetLinkConnectListener*>(this)));
    }
    qdReportResultIfError(QDLogLevel::eError, JSchedulerDriver::start(), QD_LOCATION);
}

// stopping_ is set before the stop request, so kicks still queued return at once instead of
// starting runs during shutdown.
void JConnSpecProviderCda::stop() {
    JInetConfig* config = getConfig();
    if (config != nullptr && config->hasLinkMonitor()) {
        config->getLinkMonitor()->removeListener(
            jscheduler::weakSelfAs(*this, static_cast<IJInetLinkConnectListener*>(this)));
    }
    stopping_.exchange(true);
    qdReportResultIfError(QDLogLevel::eError, requestStop(), QD_LOCATION);
    if (isDriverThread()) {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr,
                      "JConnSpecProviderCda: stopped on its own thread, which is joined later");
        return;
    }
    join();
}

// The start-up is queued rather than run here, so it goes through the same stopping and link
// checks as every other kick.
QDResult JConnSpecProviderCda::onThreadStarted() {
    inject(std::make_shared<KickCdaStartupTask>(weak_from_this()));
    return QDError::eNoError;
}

// retired_ is cleared here because no later pass will run releaseRetired.
void JConnSpecProviderCda::onThreadStopping() {
    stopRuns();
    retired_.clear();
}

// The spec is copied under the lock and the callback runs after unlocking, so the listener may
// call back into the provider without blocking on mutex_. Each unserved call asks for a CDA;
// startCda coalesces those asks with a run already going.
void JConnSpecProviderCda::acquireSpec(IScheduler* scheduler, const IConnectionSpecListenerPtr& listener) {
    QDMutexLock lock(mutex_);
    if (publishedSpec_ != nullptr) {
        const JConnectionSpecPtr spec = publishedSpec_;
        lock.unlock();
        listener->handleSpecAcquired(spec);
        return;
    }
    addAcquirer(scheduler, listener);
    lock.unlock();
    requestCda();
}

// stable_partition moves this listener's tasks to the tail and keeps the others in order. Example:
// pending_ [A,B,A] with listener A becomes [B,A,A]; both A tasks leave the scheduler and the list,
// and B stays.
void JConnSpecProviderCda::cancelAcquire(IScheduler* scheduler, IConnectionSpecListener* listener) {
    QDMutexLock lock(mutex_);
    for (std::vector<std::shared_ptr<AcquireSpecTask>>* list : {&pending_, &signalled_}) {
        const auto withdrawn = std::stable_partition(list->begin(), list->end(), [&](const auto& task) {
            return task->getListenerIdentity() != listener;
        });
        for (auto task = withdrawn; task != list->end(); ++task) {
            scheduler->removeTask(*task);
        }
        list->erase(withdrawn, list->end());
    }
}

void JConnSpecProviderCda::requestCda() {
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "JConnSpecProviderCda: CDA requested");
    inject(std::make_shared<KickCdaTask>(weak_from_this()));
}

// The lock is dropped before delegating because acquireSpec takes mutex_ itself. Once either the
// published spec or the caller asks for resolving by name, the copy asks too: false and true give
// true.
void JConnSpecProviderCda::reacquireSpec(const JAddressPtr& address, bool possibleResolveFailure,
                                         IScheduler* scheduler, const IConnectionSpecListenerPtr& listener) {
    QDMutexLock lock(mutex_);
    if (publishedSpec_ == nullptr) {
        lock.unlock();
        acquireSpec(scheduler, listener);
        return;
    }
    if (address == publishedAddress_) {
        const JConnectionSpecPtr spec = publishedSpec_;
        lock.unlock();
        listener->handleSpecAcquired(spec);
        return;
    }
    addAcquirer(scheduler, listener);
    const auto spec = std::make_shared<JConnectionSpec>(*publishedSpec_);
    spec->resolveByName = publishedSpec_->resolveByName || possibleResolveFailure;
    lock.unlock();
    requestVerify(spec, address);
}

void JConnSpecProviderCda::requestVerify(const JConnectionSpecPtr& spec, const JAddressPtr& address) {
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "JConnSpecProviderCda: CDA verify requested");
    inject(std::make_shared<KickCdaVerifyTask>(weak_from_this(), spec, address));
}

void JConnSpecProviderCda::inject(const jscheduler::ISchedulerTaskPtr& task) {
    // Refused only once the provider stops, when no run is wanted any more.
    qdReportResultIfError(QDLogLevel::eDebug, injectTask(task, false), QD_LOCATION);
}

// Runs with mutex_ held, so a publication cannot fall between the check for a published spec and
// this registration. The task fires on the client's scheduler when publishSpec sets its event.
void JConnSpecProviderCda::addAcquirer(IScheduler* scheduler, const IConnectionSpecListenerPtr& listener) {
    const auto task = std::make_shared<AcquireSpecTask>(weak_from_this(), listener);
    scheduler->addTriggeredTask(task, task->getEvent());
    pending_.push_back(task);
}

// registered is read before anything is removed. With a live listener, all of that client's
// requests are withdrawn, pending ones included, so a single delivery answers them all.
bool JConnSpecProviderCda::withdrawForDelivery(IScheduler* scheduler, const AcquireSpecTask* task,
                                               IConnectionSpecListener* listener) {
    QDMutexLock lock(mutex_);
    const bool registered = std::any_of(signalled_.begin(), signalled_.end(),
                                        [task](const auto& signalled) { return signalled.get() == task; });
    if (listener != nullptr) {
        cancelAcquire(scheduler, listener);
    } else {
        // A client that is gone is not named: its address may be another client's by now.
        for (std::vector<std::shared_ptr<AcquireSpecTask>>* list : {&pending_, &signalled_}) {
            list->erase(std::remove_if(list->begin(), list->end(),
                                       [task](const auto& entry) { return entry.get() == task; }),
                        list->end());
        }
    }
    return registered;
}

// A start-up begins only when no run of any kind exists.
void JConnSpecProviderCda::startStartupCda() {
    if (stopping_.load()) {
        return;
    }
    if (isLinkDown()) {
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                      "Startup CDA not started due to lack of link-level connection");
        return;
    }
    if (startupCoordinator_ != nullptr || fullCoordinator_ != nullptr || verifyCoordinator_ != nullptr) {
        return;
    }
    const QDResult setup = setupStartupCda();
    if (setup._isQDResultError()) {
        setup.logWarning("Failed to setup Startup CDA");
    }
}

// checkServices comes first, so no run is made without a configuration and a spec store.
template <class TRun>
QDResult JConnSpecProviderCda::createSearchRun(std::shared_ptr<TRun>& run) {
    QD_RETURN_IF_ERROR(checkServices());
    QD_RETURN_IF_ERROR(TRun::create(run));
    run->setListener(this);
    run->setAddressRegistry(&getTargets());
    run->setConfig(getConfig());
    run->setSpecStore(getSpecStore());
    run->setAuthProvider(getAuthProvider());
    run->setPorts(getPorts());
    run->setCollector(&collector_);
    return QDError::eNoError;
}

// The collector is cleared so that entries from an earlier run cannot be published as this run's
// result.
QDResult JConnSpecProviderCda::setupStartupCda() {
    collector_.clear();
    std::shared_ptr<JCdaStartupCoordinator> coordinator;
    QD_RETURN_IF_ERROR(createSearchRun(coordinator));
    coordinator->setSpecCompiler(getSpecCompiler());
    // Kept before it starts: it may report inside start.
    startupCoordinator_ = coordinator;
    coordinator->start(getDriverScheduler(), kRunAllotmentMs);
    return QDError::eNoError;
}

// The stopping and link checks are repeated here because kicks queued before a stop or a link loss
// still run.
void JConnSpecProviderCda::startCda() {
    if (stopping_.load()) {
        return;
    }
    if (isLinkDown()) {
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                      "CDA not started due to lack of link-level connection");
        return;
    }
    // A running start-up or FULL CDA publishes, or starts the FULL CDA, itself.
    if (startupCoordinator_ != nullptr) {
        return;
    }
    // The request may be for an address that joined while the FULL CDA pauses after the ones that
    // failed: that one is tried now, not after the pause. A prepared FULL CDA never pauses.
    if (fullCoordinator_ != nullptr) {
        fullCoordinator_->tryNewAddresses();
        return;
    }
    // During a verify the FULL CDA is only prepared: it runs when the verify fails.
    const QDResult setup = verifyCoordinator_ == nullptr ? runFullCda() : setupFullCda();
    if (setup._isQDResultError()) {
        setup.logWarning("Failed to setup CDA");
    }
}

void JConnSpecProviderCda::startCdaForLink() {
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                  "Start CDA since link-level connection was established");
    startCda();
}

void JConnSpecProviderCda::startCdaForRoute() {
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Start CDA since the default route changed");
    startCda();
}

// Clearing here, not in setupFullCda, keeps the collector of a running verify intact while a FULL
// CDA is only prepared.
QDResult JConnSpecProviderCda::runFullCda() {
    collector_.clear();
    QD_RETURN_IF_ERROR(setupFullCda());
    // Kept by setupFullCda before it starts: it may report inside start.
    const std::shared_ptr<JCdaCoordinator> coordinator = fullCoordinator_;
    coordinator->start(getDriverScheduler(), kRunAllotmentMs);
    return QDError::eNoError;
}

// The coordinator is made and kept but not started. Starting is left to runFullCda or to
// verifyFinished when the verify fails.
QDResult JConnSpecProviderCda::setupFullCda() {
    std::shared_ptr<JCdaCoordinator> coordinator;
    QD_RETURN_IF_ERROR(createSearchRun(coordinator));
    coordinator->setProtocol(getProtocol().get());
    fullCoordinator_ = coordinator;
    return QDError::eNoError;
}

// A verify replaces any start-up or FULL run, which is stopped first.
void JConnSpecProviderCda::startVerifyCda(const JConnectionSpecPtr& spec, const JAddressPtr& address) {
    if (stopping_.load()) {
        return;
    }
    if (isLinkDown()) {
        QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr,
                      "Verify CDA not started due to lack of link-level connection");
        return;
    }
    // The running verify serves this client too: its client stays registered.
    if (verifyCoordinator_ != nullptr) {
        return;
    }
    stopAndDrop(startupCoordinator_);
    stopAndDrop(fullCoordinator_);
    const QDResult setup = setupVerifyCda(spec, address);
    if (setup._isQDResultError()) {
        setup.logWarning(nullptr);
    }
}

// The coordinator works on its own copy of the spec, so the copy held by the kick, and the
// published spec it came from, are never changed by the run. On any error verifyCoordinator_ stays
// empty, so a later request can try again.
QDResult JConnSpecProviderCda::setupVerifyCda(const JConnectionSpecPtr& spec, const JAddressPtr& address) {
    QD_RETURN_IF_ERROR(checkServices());
    collector_.clear();
    std::shared_ptr<JCdaVerifyCoordinator> coordinator;
    QD_RETURN_IF_ERROR(JCdaVerifyCoordinator::create(coordinator));
    coordinator->setListener(this);
    coordinator->setAddressRegistry(&getTargets());
    coordinator->setConfig(getConfig());
    coordinator->setAuthProvider(getAuthProvider());
    coordinator->setCollector(&collector_);
    coordinator->setSpecCompiler(getSpecCompiler());
    coordinator->setAddress(address);
    const JConnectionSpecPtr copy(new (std::nothrow) JConnectionSpec(*spec));
    const JSpecExtraPtr extra(new (std::nothrow) JSpecExtra());
    if (copy == nullptr || extra == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    coordinator->setSpec(copy, extra);
    verifyCoordinator_ = coordinator;
    coordinator->start(getDriverScheduler(), kRunAllotmentMs);
    return QDError::eNoError;
}

// Fails with the state error that the header calls 2035.
QDResult JConnSpecProviderCda::checkServices() const {
    // A provider made after the broker's shutdown has neither.
    QD_CHECK_STATE(getConfig() != nullptr && getSpecStore() != nullptr);
    return QDError::eNoError;
}

bool JConnSpecProviderCda::isLinkDown() const {
    const JInetConfig* config = getConfig();
    return config != nullptr && config->hasLinkMonitor() && !config->getLinkMonitor()->isLinkConnected(0);
}

// Called on link loss and when the thread stops; waiting clients stay in pending_ for a later
// publication.
void JConnSpecProviderCda::stopRuns() {
    stopAndDrop(startupCoordinator_);
    stopAndDrop(fullCoordinator_);
    stopAndDrop(verifyCoordinator_);
}

// The run is retired whether or not it found a spec. When it found none, waiting clients keep
// waiting until a later run publishes.
void JConnSpecProviderCda::cdaFinished(const JAddressPtr& address) {
    publishCollected(address);
    retire(std::move(fullCoordinator_));
}

// When the start-up found nothing, the FULL CDA is started before the start-up is retired.
// runFullCda clears the collector.
void JConnSpecProviderCda::startupFinished(const JAddressPtr& address) {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "CDA Startup finished with %u spec(s)",
                  static_cast<uint32_t>(collector_.getEntries().size()));
    if (!publishCollected(address)) {
        const QDResult setup = runFullCda();
        if (setup._isQDResultError()) {
            setup.logWarning("Failed to setup CDA");
        }
    }
    retire(std::move(startupCoordinator_));
}

// An empty collector means the verify failed. A FULL CDA is then started only if startCda prepared
// one meanwhile; else clients wait for the next request.
void JConnSpecProviderCda::verifyFinished(const JAddressPtr& address) {
    if (collector_.getEntries().empty()) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "CDA Verify failed");
        if (const std::shared_ptr<JCdaCoordinator> prepared = fullCoordinator_) {
            prepared->start(getDriverScheduler(), kRunAllotmentMs);
        }
    } else {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "CDA Verify succeeded");
        // The prepared FULL CDA was never started, so it is only dropped, not stopped.
        publishCollected(address);
        fullCoordinator_.reset();
    }
    retire(std::move(verifyCoordinator_));
}

// Only the first entry is published. The false return tells startupFinished to go on with a FULL
// CDA.
bool JConnSpecProviderCda::publishCollected(const JAddressPtr& address) {
    if (collector_.getEntries().empty()) {
        return false;
    }
    const JConnectionSpecPtr spec = collector_.getEntries().front().getSpec();
    publishSpec(spec, address);
    collector_.clear();
    return true;
}

void JConnSpecProviderCda::publishSpec(const JConnectionSpecPtr& spec, const JAddressPtr& address) {
    // Destroyed in reverse: the mutex is let go, then the clients' schedulers are woken, and only then
    // does the store's writer thread take the last-good entry, so that a woken client finds the mutex
    // free for its delivery and the disk transaction does not compete with the clients.
    const JConnectionSpecStore::WriteAfterScope writeAfterWakeups;
    const jscheduler::JSchedulerWakeup::DeferScope wakeAfterUnlock;
    QDMutexLock lock(mutex_);
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Publish spec to %u acquirers",
                  static_cast<uint32_t>(pending_.size()));
    getSpecStore()->storeSpec(spec);
    publishedSpec_ = spec;
    publishedAddress_ = address;
    // Example: pending_ [A,B] and signalled_ [C] become signalled_ [C,A,B] and an empty pending_.
    // Each moved task holds the spec before its event is set.
    for (const std::shared_ptr<AcquireSpecTask>& task : pending_) {
        task->setSpec(publishedSpec_);
    }
    signalled_.insert(signalled_.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

// The caller's pointer is moved in, so only retired_ keeps the coordinator. Only the first entry
// posts a release: a second run retired before that release runs joins the same batch, and one
// releaseRetired clears both.
void JConnSpecProviderCda::retire(std::shared_ptr<void> coordinator) {
    if (coordinator == nullptr) {
        return;
    }
    retired_.push_back(std::move(coordinator));
    if (retired_.size() == 1) {
        getDriverScheduler()->postTask(
            std::make_shared<ProviderTaskT<&JConnSpecProviderCda::releaseRetired>>(weak_from_this()));
    }
}

void JConnSpecProviderCda::releaseRetired() {
    retired_.clear();
}

// The kind is ignored, and the work is queued so it runs on the detection thread.
void JConnSpecProviderCda::linkConnectionEstablished(uint32_t /*kind*/) {
    inject(std::make_shared<NotifyLinkConnectionEstablishedTask>(weak_from_this()));
}

void JConnSpecProviderCda::linkConnectionLost() {
    inject(std::make_shared<NotifyLinkConnectionLostTask>(weak_from_this()));
}

void JConnSpecProviderCda::defaultRouteChanged(uint32_t /*kind*/) {
    inject(std::make_shared<NotifyDefaultRouteChangedTask>(weak_from_this()));
}

// Only runs are stopped. A later link-up starts a FULL CDA through startCdaForLink.
void JConnSpecProviderCda::handleLinkConnectionLost() {
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "Stop CDA since link-level connection was lost");
    stopRuns();
}

}  // namespace sockets::jinet
