#include "sockets/jinet/address/JAddressResolver.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDThread.h"
#include "sockets/jinet/interface/JInetServiceId.h"
#include "sockets/jscheduler/JDnsUtil.h"
#include "sockets/jscheduler/QDTaskAdapter.h"

namespace sockets::jinet {

namespace {

constexpr char kPoolName[] = "AddressResolver";
constexpr size_t kPoolMinThreads = 0;
constexpr size_t kPoolMaxThreads = 10;
// How long an idle worker waits for the next look-up before it ends, in seconds.
constexpr uint32_t kPoolIdleSeconds = 30;
constexpr char kTaskName[] = "AddressResolveTask";
constexpr int32_t kTaskId = 0;

// Set while a look-up task runs on this thread: a resolver released here, its last reference
// dropped by the look-up's callback, must not join the worker it runs on.
thread_local bool tInLookUp = false;

// Stops and joins a pool on a thread of its own, then deletes itself.
class PoolDisposer : public QDThread {
public:
    explicit PoolDisposer(std::unique_ptr<QDDynamicThreadPool> pool)
        : QDThread("AddressResolverShutdown", 3), pool_(std::move(pool)) {}

    QDResult run() override {
        pool_.reset();
        return QDError::eNoError;
    }
    void onThreadExit() override { delete this; }
    // Lets go of the pool without destroying it, for a disposer that never ran.
    void abandon() { static_cast<void>(pool_.release()); }

private:
    std::unique_ptr<QDDynamicThreadPool> pool_;
};

// Hands a look-up of hostName to the pool, wrapped as the schedulers wrap their pool tasks.
QDResult postLookUp(QDDynamicThreadPool& pool, const QDString& hostName,
                    const std::weak_ptr<IAddressResolverCallback>& callback) {
    const QDTaskPtr task(new (std::nothrow) JAddressResolver::ResolverTask(hostName, callback));
    if (task == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    const QDTaskPtr adapter(new (std::nothrow) jscheduler::QDTaskAdapter(task));
    if (adapter == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    QD_RETURN_IF_ERROR(pool.post(adapter));
    return QDError::eNoError;
}

}  // namespace

JAddressResolver::ResolverTask::ResolverTask(const QDString& hostName,
                                             const std::weak_ptr<IAddressResolverCallback>& callback)
    : QDTask(kTaskName, kTaskId), hostName_(hostName), callback_(callback) {}

QDResult JAddressResolver::ResolverTask::run(QDThread* /*thread*/) {
    tInLookUp = true;
    const QDResult told = lookUpAndTell();
    tInLookUp = false;
    return told;
}

QDResult JAddressResolver::ResolverTask::lookUpAndTell() {
    jscheduler::TIpv4List ipv4;
    jscheduler::TIpv6List ipv6;
    const QDResult found = jscheduler::JDnsUtil::ipFromString(hostName_, ipv4, ipv6);
    const std::shared_ptr<IAddressResolverCallback> callback = callback_.lock();
    if (callback == nullptr) {
        return QDError::eNoError;
    }
    if (found._isQDResultError()) {
        callback->handleAddressResolveFailed(hostName_, QD_ERROR_OCCURRED(found));
    } else {
        callback->handleAddressResolved(hostName_, ipv4, ipv6);
    }
    return QDError::eNoError;
}

JAddressResolver::JAddressResolver()
    : pool_(std::make_unique<QDDynamicThreadPool>(kPoolName, kPoolMinThreads, kPoolMaxThreads,
                                                  kPoolIdleSeconds)) {}

JAddressResolver::~JAddressResolver() {
    if (!tInLookUp) {
        return;
    }
    auto disposer = std::make_unique<PoolDisposer>(std::move(pool_));
    const QDResult started = disposer->start();
    if (started._isQDResultError()) {
        // Destroying the pool here would join this very thread: it is left behind instead.
        qdReportResultIfError(QDLogLevel::eCritical, started,
                              "Address resolver pool left behind: no thread to dispose of it", QD_LOCATION);
        disposer->abandon();
        return;
    }
    // The thread owns itself from now on and deletes itself when it ends.
    static_cast<void>(disposer.release());
}

uint32_t JAddressResolver::getServiceId() const {
    return eServiceAddressResolver;
}

void JAddressResolver::resolve(const QDString& hostName,
                               const std::weak_ptr<IAddressResolverCallback>& callback) {
    const QDResult posted = postLookUp(*pool_, hostName, callback);
    if (!posted._isQDResultError()) {
        return;
    }
    if (const std::shared_ptr<IAddressResolverCallback> alive = callback.lock(); alive != nullptr) {
        alive->handleAddressResolveFailed(hostName, posted);
    }
}

}  // namespace sockets::jinet
