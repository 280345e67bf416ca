#include "sockets/jinet/address/JUnifiedAddressSource.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/JDnsUtil.h"

namespace sockets::jinet {

namespace {

using jscheduler::IAddressTarget;
using jscheduler::IPV4;
using jscheduler::IPV6;
using jscheduler::JDnsUtil;

constexpr IPV6 kNoIpv6{};

}  // namespace

JUnifiedAddressSource::JUnifiedAddressSource(JAddressPtr target, bool preferHostName, bool ipv6,
                                             bool noFallback)
    : target_(std::move(target)), preferHostName_(preferHostName), ipv6_(ipv6), noFallback_(noFallback) {}

void JUnifiedAddressSource::resolve(jscheduler::IScheduler* scheduler,
                                    const std::weak_ptr<IAddressTarget>& listener) {
    // The look-up answers through this; without a shared owner its answer would be lost.
    QD_REQUIRE(!weak_from_this().expired());
    listener_ = listener;
    const std::shared_ptr<IAddressTarget> alive = listener_.lock();
    if (alive == nullptr) {
        return;
    }
    const IPV4 literalIpv4 = target_->getIPv4Address();
    const IPV6& literalIpv6 = target_->getIPv6Address();
    const bool hasHostName = target_->getHostName().isEmpty() == QDStatus::eNo;

    if (preferHostName_) {
        if (hasHostName) {
            lookUp(scheduler);
        } else if (noFallback_) {
            alive->handleAddressFailure(QDResult(QDError::eNotFound, "Missing hostname", QD_LOCATION));
        } else if (!deliverLiteral(*alive)) {
            alive->handleAddressFailure(
                ipv6_ ? QDResult(QDError::eNotFound, "Missing IPv6 address", QD_LOCATION)
                      : QDResult(QDError::eNotFound, "Missing IPv4 address", QD_LOCATION));
        }
    } else if (ipv6_) {
        if (literalIpv6 != kNoIpv6) {
            alive->handleIpv6Address(literalIpv6);
        } else if (!noFallback_ && hasHostName) {
            lookUp(scheduler);
        } else if (literalIpv4 != 0) {
            alive->handleIpv6Address(JDnsUtil::synthesizeNat64Address(literalIpv4));
        } else if (!noFallback_) {
            alive->handleAddressFailure(
                QDResult(QDError::eNotFound, "Cannot obtain an IPv6 address", QD_LOCATION));
        } else {
            alive->handleAddressFailure(QDResult(QDError::eNotFound, "Missing IPv6 address", QD_LOCATION));
        }
    } else {
        if (literalIpv4 != 0) {
            alive->handleIpv4Address(literalIpv4);
        } else if (noFallback_) {
            alive->handleAddressFailure(QDResult(QDError::eNotFound, "Missing IPv4 address", QD_LOCATION));
        } else if (!hasHostName) {
            alive->handleAddressFailure(QDResult(QDError::eNotFound, "Missing hostname", QD_LOCATION));
        } else {
            lookUp(scheduler);
        }
    }
}

void JUnifiedAddressSource::cancel() {
    listener_.reset();
}

void JUnifiedAddressSource::handleAddressResolved(IPV4 ipv4, const IPV6& ipv6) {
    const std::shared_ptr<IAddressTarget> alive = listener_.lock();
    if (alive == nullptr) {
        return;
    }
    if (ipv6_) {
        if (ipv6 != kNoIpv6) {
            alive->handleIpv6Address(ipv6);
        } else if (!noFallback_) {
            alive->handleIpv6Address(JDnsUtil::synthesizeNat64Address(ipv4));
        } else {
            alive->handleAddressFailure(
                QDResult(QDError::eBadProtocol, "IPv6 address not available", QD_LOCATION));
        }
        return;
    }
    if (ipv4 != 0) {
        alive->handleIpv4Address(ipv4);
    } else if (!noFallback_ && target_->getIPv4Address() != 0) {
        alive->handleIpv4Address(target_->getIPv4Address());
    } else if (!noFallback_ && ipv6 != kNoIpv6) {
        // The wish for IPv4 may come from a spec that knows nothing of this host (the direct spec)
        // or was learned on another one: a host with only IPv6 addresses is reached over IPv6.
        alive->handleIpv6Address(ipv6);
    } else {
        alive->handleAddressFailure(
            QDResult(QDError::eBadProtocol, "IPv4 address not available", QD_LOCATION));
    }
}

void JUnifiedAddressSource::handleAddressResolveFailed(const QDResult& cause) {
    const std::shared_ptr<IAddressTarget> alive = listener_.lock();
    if (alive == nullptr) {
        return;
    }
    const QDResult failure = QD_ERROR_OCCURRED(cause);
    if (noFallback_ || !deliverLiteral(*alive)) {
        alive->handleAddressFailure(failure);
    }
}

void JUnifiedAddressSource::lookUp(jscheduler::IScheduler* scheduler) {
    target_->resolve(scheduler, weak_from_this());
}

bool JUnifiedAddressSource::deliverLiteral(IAddressTarget& listener) const {
    const IPV4 literalIpv4 = target_->getIPv4Address();
    if (ipv6_ && target_->getIPv6Address() != kNoIpv6) {
        listener.handleIpv6Address(target_->getIPv6Address());
    } else if (literalIpv4 == 0) {
        return false;
    } else if (ipv6_) {
        listener.handleIpv6Address(JDnsUtil::synthesizeNat64Address(literalIpv4));
    } else {
        listener.handleIpv4Address(literalIpv4);
    }
    return true;
}

}  // namespace sockets::jinet
