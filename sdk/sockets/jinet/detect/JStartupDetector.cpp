/*
 * Turns the one connection spec a startup source has persisted into a detection candidate, or into
 * nothing. start reads the spec and drops it when it is absent, when its port is not allowed, or
 * when it names a proxy without a host. Otherwise it copies the spec into spec_ and either hands
 * it over at once or first looks up the proxy host. The time-out started first covers the whole
 * run, look-up included. Every ending calls listener_, so listener_ must be set before start, and
 * collector_ must be set too when a candidate can result.
 */
#include "sockets/jinet/detect/JStartupDetector.h"

#include <algorithm>
#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/connect/JPersistSpec.h"
#include "sockets/jinet/connect/JSpecExtra.h"
#include "sockets/jinet/detect/ISpecCollector.h"
#include "sockets/jscheduler/JDnsUtil.h"

namespace sockets::jinet {

JStartupDetector::JStartupDetector(JConnectionSpecPtr spec) : spec_(std::move(spec)) {}

QDResult JStartupDetector::create(std::shared_ptr<JStartupDetector>& out) {
    out.reset();
    // Both allocations use nothrow, so running out of memory comes back as eNoMemory and leaves
    // out empty.
    JConnectionSpecPtr spec(new (std::nothrow) JConnectionSpec());
    if (spec == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    out.reset(new (std::nothrow) JStartupDetector(std::move(spec)));
    if (out == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

void JStartupDetector::start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) {
    started_ = true;
    startTimeout(scheduler, timeoutMs);
    JPersistSpec persisted;
    // A missing source ends the run the same way as an absent spec, and complete stops the
    // time-out that is already running.
    if (source_ == nullptr || !source_->readSpec(persisted)) {
        complete();
        return;
    }
    // An empty allowedPorts_ never matches, so with no ports set every persisted spec is ignored.
    if (std::find(allowedPorts_.begin(), allowedPorts_.end(), uint32_t{persisted.port}) ==
        allowedPorts_.end()) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                      "Ignoring LastGood settings due to port mismatch");
        complete();
        return;
    }
    spec_->type = persisted.type;
    spec_->protocol = persisted.protocol;
    spec_->port = persisted.port;
    spec_->proxy.kind = persisted.proxy.kind;
    spec_->proxy.port = persisted.proxy.port;
    spec_->rank = JSpecRank(300);
    spec_->detectionFlags = JDetectionFlags(source_->getSourceFlags(), persisted.detectionMask);
    spec_->source = persisted.source;
    // Bit 1 of addressFlags selects name resolution and bit 2 selects IPv6. For example, a value
    // of 1 gives resolveByName true and ipv6 false.
    spec_->resolveByName = (persisted.addressFlags & 1u) != 0;
    spec_->ipv6 = (persisted.addressFlags & 2u) != 0;
    if (persisted.proxy.kind == eProxyNone) {
        handOver();
        return;
    }
    const QDString& host = persisted.proxy.host;
    if (host.isEmpty() == QDStatus::eYes) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                      "Ignoring LastGood settings due to missing proxy address");
        complete();
        return;
    }
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Resolving proxy address %s", host.c_str());
    // Only a host that parses as neither IPv4 nor IPv6 is kept as hostName. A numeric host leaves
    // hostName empty but is still passed to resolve.
    if (jscheduler::JDnsUtil::isIpv4Address(host).getCode() != QDStatus::eYes &&
        jscheduler::JDnsUtil::isIpv6Address(host).getCode() != QDStatus::eYes) {
        spec_->proxy.hostName = host;
    }
    resolve(host, scheduler);
}

void JStartupDetector::cancel() {
    // Before start there is no time-out or look-up to stop.
    if (!started_) {
        return;
    }
    cancelTimeout();
    JDnsResolveHelperBase::cancel(scheduler_);
}

void JStartupDetector::onDnsQueryResolved(const jscheduler::TIpv4List& ipv4,
                                          const jscheduler::TIpv6List& ipv6) {
    reset();
    // Each list gives only its first address, and an empty list leaves that proxy field unchanged.
    if (!ipv4.empty()) {
        spec_->proxy.ipv4 = ipv4.front();
    }
    if (!ipv6.empty()) {
        spec_->proxy.ipv6 = ipv6.front();
    }
    handOver();
}

void JStartupDetector::onDnsQueryFailed(const QDResult& /*failure*/) {
    reset();
    complete();
}

// The time-out has already fired, so only the look-up is cancelled. The listener hears of the end
// without any candidate being handed over.
void JStartupDetector::_onTimeout() {
    JDnsResolveHelperBase::cancel(scheduler_);
    listener_->startupDetectCompleted();
}

void JStartupDetector::handOver() {
    cancelTimeout();
    // A fresh extra is paired with the candidate, and the tests expect its verified flag to be
    // false.
    collector_->addSpec(spec_, std::make_shared<JSpecExtra>());
    listener_->startupDetectCompleted();
}

void JStartupDetector::complete() {
    cancelTimeout();
    listener_->startupDetectCompleted();
}

}  // namespace sockets::jinet
