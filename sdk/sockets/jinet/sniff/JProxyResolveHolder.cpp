/*
 * Keeps one proxy's merged reports and the result of its look-up, and passes the proxy to the
 * collector. The merged values go out once the look-up ends, then each later report's own values.
 * A look-up that found no address, or that failed, is told to the collector as unresolved.
 */
#include "sockets/jinet/sniff/JProxyResolveHolder.h"

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jscheduler/JDnsUtil.h"

namespace sockets::jinet {

JProxyResolveHolder::JProxyResolveHolder(IProxyCollector* collector, const JProxyHostPort& proxy,
                                         const JSpecRank& rank, const JDetectionFlags& flags)
    : collector_(collector), proxy_(proxy), rank_(rank), flags_(flags) {}

// The report is always merged into the totals. Its own rank and flags go out at once only after
// resolution; before that, the merged totals go out when the look-up ends.
void JProxyResolveHolder::addReport(const JSpecRank& rank, const JDetectionFlags& flags) {
    flags_ |= flags;
    rank_ += rank;
    if (resolved_) {
        report(rank, flags);
    }
}

// Each call makes a fresh task and clears resolved_. The task refers to this holder through
// weak_from_this, which is empty unless the holder is owned by a shared pointer.
void JProxyResolveHolder::startResolve(const jscheduler::JParallelDirectorPtr& director) {
    task_ = std::make_shared<JProxyResolveTask>(weak_from_this(), proxy_.host);
    resolved_ = false;
    director->addTaskFront(task_);
}

void JProxyResolveHolder::handleProxyResolved(jscheduler::IPV4 ipv4, const jscheduler::IPV6& ipv6) {
    ipv4_ = ipv4;
    ipv6_ = ipv6;
    resolved_ = true;
    report(rank_, flags_);
}

void JProxyResolveHolder::handleProxyResolveFailed(const QDResult& failure) {
    QDLogger::log(QDLogLevel::eDebug, __PRETTY_FUNCTION__, nullptr, "proxy %s not resolved: %s",
                  proxy_.toString().c_str(), failure.getText());
    // A failure also counts as resolved, so the resolver keeps the holder and never looks the host
    // up again; report then finds no address.
    resolved_ = true;
    report(rank_, flags_);
}

void JProxyResolveHolder::report(const JSpecRank& rank, const JDetectionFlags& flags) {
    if (collector_ == nullptr) {
        return;
    }
    // Neither family was found, as after a failure or an empty answer, so the proxy goes to the
    // collector as unresolved.
    if (ipv4_ == 0 && ipv6_ == jscheduler::IPV6{}) {
        collector_->proxyUnresolved(proxy_);
        return;
    }
    const bool numeric = jscheduler::JDnsUtil::isIpv4Address(proxy_.host).getCode() == QDStatus::eYes ||
                         jscheduler::JDnsUtil::isIpv6Address(proxy_.host).getCode() == QDStatus::eYes;
    collector_->addProxy(
        JProxyDescriptor(proxy_.kind, numeric ? QDString() : proxy_.host, ipv4_, ipv6_, proxy_.port), rank,
        flags);
}

}  // namespace sockets::jinet
