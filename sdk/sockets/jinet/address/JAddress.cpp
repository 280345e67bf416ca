/*
 * Resolves a JAddress's host name and hands the outcome to each caller on that caller's own
 * scheduler. resolve queues a ResolveNotifier in waiters_ and adds it to the caller's scheduler as
 * a triggered task; it starts the resolver only when no look-up is already running. The resolver's
 * callbacks record the first addresses found, take every waiter out under the mutex, then complete
 * each one outside it. Completing sets the notifier's event, so its scheduler runs executeTask,
 * which tells the callback if it still exists. Destruction completes any remaining waiters with a
 * failure.
 */
#include "sockets/jinet/address/JAddress.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDMutexLock.h"
#include "sockets/jscheduler/JDnsUtil.h"

namespace sockets::jinet {

namespace {

using jscheduler::IPV4;
using jscheduler::IPV6;
using jscheduler::JDnsUtil;

constexpr char kNotifierEventName[] = "JAddressResolveNotifier";
// A notifier's event stays set until its task has run.
constexpr bool kManualReset = true;
constexpr IPV6 kNoAddressIpv6{};

}  // namespace

JAddress::ResolveNotifier::ResolveNotifier(const std::weak_ptr<IAddressResolvedCallback>& listener)
    : JTriggeredTaskBase(kNotifierEventName, kManualReset), listener_(listener) {}

void JAddress::ResolveNotifier::complete(IPV4 ipv4, const IPV6& ipv6, const QDResult& result) {
    ipv4_ = ipv4;
    ipv6_ = ipv6;
    result_ = result;
    // The outcome is stored before the event is set, so executeTask, which runs only after the
    // event, reads finished values. A failed set is only logged, and the caller then hears
    // nothing.
    qdReportResultIfError(QDLogLevel::eError, getEvent()->set(), QD_LOCATION);
}

void JAddress::ResolveNotifier::executeTask(jscheduler::IScheduler* /*scheduler*/) {
    const std::shared_ptr<IAddressResolvedCallback> listener = listener_.lock();
    if (listener == nullptr) {
        return;
    }
    // The failure path is taken only when both addresses are empty. A look-up that found only an
    // IPv6 address arrives with ipv4 0 and still counts as resolved.
    if (ipv4_ == 0 && ipv6_ == kNoAddressIpv6) {
        listener->handleAddressResolveFailed(result_);
    } else {
        listener->handleAddressResolved(ipv4_, ipv6_);
    }
}

JAddress::JAddress(IAddressResolverPtr resolver, const QDString& hostName, IPV4 ipv4, const IPV6& ipv6,
                   bool literalNamesPeer)
    : resolver_(std::move(resolver)),
      hostName_(hostName),
      ipv4_(ipv4),
      ipv6_(ipv6),
      literalNamesPeer_(literalNamesPeer) {}

JAddress::~JAddress() {
    // The waiters are swapped out under the mutex and completed outside it, as in the look-up
    // callbacks.
    std::vector<ResolveNotifierPtr> waiters;
    {
        QDMutexLock lock(mutex_);
        waiters.swap(waiters_);
    }
    if (waiters.empty()) {
        return;
    }
    const QDResult incomplete =
        QD_ERROR_OCCURRED(QDResult(QDError::eEnd, "Address resolution did not complete"));
    for (const ResolveNotifierPtr& waiter : waiters) {
        waiter->complete(0, kNoAddressIpv6, incomplete);
    }
}

bool JAddress::isValid() const {
    // Example: no host name, ipv4 0 and only an IPv6 literal is still valid.
    return hostName_.isEmpty() == QDStatus::eNo || ipv4_ != 0 || ipv6_ != kNoAddressIpv6;
}

QDString JAddress::getKey() const {
    // Lowering a copy keeps hostName_ unchanged. If lowering fails, the key falls back to the IPv4
    // text, which is "0" in dotted form when there is no literal.
    if (hostName_.isEmpty() == QDStatus::eNo) {
        QDString key(hostName_);
        if (!key.toLower()._isQDResultError()) {
            return key;
        }
    }
    return JDnsUtil::ipv4ToString(ipv4_);
}

QDString JAddress::getHostOrAddressText() const {
    return hostName_.isEmpty() == QDStatus::eNo ? hostName_ : JDnsUtil::ipv4ToString(ipv4_);
}

QDString JAddress::getDescription() const {
    if (hostName_.isEmpty() == QDStatus::eYes) {
        return JDnsUtil::ipv4ToString(ipv4_);
    }
    QDMutexLock lock(mutex_);
    const bool hasIpv4 = resolvedIpv4_ != 0;
    const bool hasIpv6 = resolvedIpv6_ != kNoAddressIpv6;
    // With both families resolved the text reads like "name(IPv4, IPv6<resolved>)". With one
    // family it shows only that one, and before any look-up it falls back to the literal IPv4.
    if (resolved_ && hasIpv4 && hasIpv6) {
        return hostName_ + "(" + JDnsUtil::ipv4ToString(resolvedIpv4_) + ", " +
               JDnsUtil::ipv6ToString(resolvedIpv6_) + "<resolved>)";
    }
    if (resolved_) {
        const QDString text =
            hasIpv4 ? JDnsUtil::ipv4ToString(resolvedIpv4_) : JDnsUtil::ipv6ToString(resolvedIpv6_);
        return hostName_ + "(" + text + "<resolved>)";
    }
    if (ipv4_ != 0) {
        return hostName_ + "(" + JDnsUtil::ipv4ToString(ipv4_) + "<initial>)";
    }
    return hostName_;
}

void JAddress::resolve(jscheduler::IScheduler* scheduler,
                       const std::weak_ptr<IAddressResolvedCallback>& listener) {
    // The look-up finds the address through this; without a shared owner its outcome would be lost.
    const std::weak_ptr<JAddress> self = weak_from_this();
    // The resolver reaches this address only through self, so an address without a shared owner is
    // refused here.
    QD_REQUIRE(!self.expired());
    const ResolveNotifierPtr notifier(new (std::nothrow) ResolveNotifier(listener));
    if (notifier == nullptr) {
        if (const std::shared_ptr<IAddressResolvedCallback> alive = listener.lock(); alive != nullptr) {
            alive->handleAddressResolveFailed(
                QDResult(QDError::eNoMemory, "Allocation failure", QD_LOCATION));
        }
        return;
    }
    QDMutexLock lock(mutex_);
    // The caller waits before the look-up starts, so that a look-up failing inside this call still
    // reaches it.
    waiters_.push_back(notifier);
    scheduler->addTriggeredTask(notifier, notifier->getEvent());
    // A caller arriving while a look-up runs only joins waiters_ and is served by that look-up's
    // outcome.
    if (resolving_) {
        return;
    }
    resolving_ = true;
    resolver_->resolve(hostName_, self);
}

void JAddress::handleAddressResolved(const QDString& /*hostName*/, const jscheduler::TIpv4List& ipv4,
                                     const jscheduler::TIpv6List& ipv6) {
    std::vector<ResolveNotifierPtr> waiters;
    {
        QDMutexLock lock(mutex_);
        if (!ipv4.empty()) {
            // Only non-empty lists overwrite the stored values, so an address found earlier
            // survives a later look-up that finds none of its family.
            resolvedIpv4_ = ipv4.front();
            resolved_ = true;
        }
        if (!ipv6.empty()) {
            resolvedIpv6_ = ipv6.front();
            resolved_ = true;
        }
        waiters = takeWaiters();
    }
    // The callers get this look-up's own first addresses, not the values stored from earlier
    // look-ups.
    const IPV4 firstIpv4 = ipv4.empty() ? 0 : ipv4.front();
    const IPV6 firstIpv6 = ipv6.empty() ? kNoAddressIpv6 : ipv6.front();
    for (const ResolveNotifierPtr& waiter : waiters) {
        waiter->complete(firstIpv4, firstIpv6, QDResult());
    }
}

void JAddress::handleAddressResolveFailed(const QDString& /*hostName*/, const QDResult& cause) {
    const QDResult failure = QD_ERROR_OCCURRED(cause);
    std::vector<ResolveNotifierPtr> waiters;
    {
        QDMutexLock lock(mutex_);
        waiters = takeWaiters();
    }
    const QDResult told = QD_ERROR_OCCURRED(failure);
    for (const ResolveNotifierPtr& waiter : waiters) {
        waiter->complete(0, kNoAddressIpv6, told);
    }
}

std::vector<JAddress::ResolveNotifierPtr> JAddress::takeWaiters() {
    // Clearing the flag lets the next resolve start a fresh look-up instead of waiting on this
    // one.
    resolving_ = false;
    return std::exchange(waiters_, {});
}

}  // namespace sockets::jinet
