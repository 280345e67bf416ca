/*
 * Runs host-name look-ups away from the caller's thread. resolve wraps a ResolverTask in a
 * QDTaskAdapter and posts it to the resolver's own dynamic pool. The task later resolves the name
 * through JDnsUtil and reports to the callback if the callback still exists. Failures to allocate
 * or post reach the callback inside resolve, while look-up failures reach it from the pool thread.
 */
#include "sockets/jinet/address/JAddressResolver.h"

#include <new>

#include "qdrt/core/QDResultMacros.h"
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

// Hands a look-up of hostName to the pool, wrapped as the schedulers wrap their pool tasks.
QDResult postLookUp(QDDynamicThreadPool& pool, const QDString& hostName,
                    const std::weak_ptr<IAddressResolverCallback>& callback) {
    // Allocation with nothrow yields null on exhaustion, and that is reported as eNoMemory instead
    // of throwing.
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
    jscheduler::TIpv4List ipv4;
    jscheduler::TIpv6List ipv6;
    const QDResult found = jscheduler::JDnsUtil::ipFromString(hostName_, ipv4, ipv6);
    // The callback is locked only after the look-up, so the task holds no strong reference while
    // it waits. A callback destroyed meanwhile gets nothing.
    const std::shared_ptr<IAddressResolverCallback> callback = callback_.lock();
    if (callback == nullptr) {
        return QDError::eNoError;
    }
    if (found._isQDResultError()) {
        callback->handleAddressResolveFailed(hostName_, QD_ERROR_OCCURRED(found));
    } else {
        callback->handleAddressResolved(hostName_, ipv4, ipv6);
    }
    // The task reports success even when the look-up failed; the outcome travels only through the
    // callback.
    return QDError::eNoError;
}

JAddressResolver::JAddressResolver() : pool_(kPoolName, kPoolMinThreads, kPoolMaxThreads, kPoolIdleSeconds) {}

uint32_t JAddressResolver::getServiceId() const {
    return eServiceAddressResolver;
}

void JAddressResolver::resolve(const QDString& hostName,
                               const std::weak_ptr<IAddressResolverCallback>& callback) {
    const QDResult posted = postLookUp(pool_, hostName, callback);
    if (!posted._isQDResultError()) {
        return;
    }
    // When the callback is already gone, the post failure is dropped.
    if (const std::shared_ptr<IAddressResolverCallback> alive = callback.lock(); alive != nullptr) {
        alive->handleAddressResolveFailed(hostName, posted);
    }
}

}  // namespace sockets::jinet
