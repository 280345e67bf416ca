/*
 * Makes the per-attempt address choice. resolve either answers at once from the target's literals
 * or starts the target's look-up, whose answer comes back to this same object through
 * handleAddressResolved or handleAddressResolveFailed. deliverIpv4 and deliverIpv6 tell the
 * listener and record the other family's address for fallBack. fallBack only sets a flag; the next
 * resolve consumes it and hands over the stored address without consulting the switches. The
 * listener is held weakly and locked again at every entry, so cancel or the listener's destruction
 * silences any later answer.
 */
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

// A value-initialised IPv6 marks "no IPv6 address" throughout, as 0 does for IPv4.
constexpr IPV6 kNoIpv6{};

}  // namespace

JUnifiedAddressSource::JUnifiedAddressSource(JAddressPtr target, bool preferHostName, bool ipv6,
                                             bool noFallback)
    : target_(std::move(target)), preferHostName_(preferHostName), ipv6_(ipv6), noFallback_(noFallback) {}

void JUnifiedAddressSource::resolve(jscheduler::IScheduler* scheduler,
                                    const std::weak_ptr<IAddressTarget>& listener) {
    // The look-up answers through this; without a shared owner its answer would be lost.
    QD_REQUIRE(!weak_from_this().expired());
    // The listener is replaced before the liveness check, so passing a listener that is already
    // gone also drops the earlier one.
    listener_ = listener;
    const std::shared_ptr<IAddressTarget> alive = listener_.lock();
    if (alive == nullptr) {
        return;
    }
    if (std::exchange(fallingBack_, false)) {
        const IPV4 ipv4 = std::exchange(otherIpv4_, 0);
        const IPV6 ipv6 = std::exchange(otherIpv6_, kNoIpv6);
        // At most one of the two is stored, so an IPv4 of 0 means the stored IPv6 is the address
        // to deliver.
        if (ipv4 != 0) {
            alive->handleIpv4Address(ipv4);
        } else {
            alive->handleIpv6Address(ipv6);
        }
        return;
    }
    // A fresh resolve forgets the previous delivery's other address.
    otherIpv4_ = 0;
    otherIpv6_ = kNoIpv6;
    const IPV4 literalIpv4 = target_->getIPv4Address();
    const IPV6& literalIpv6 = target_->getIPv6Address();
    // isEmpty returns a QDStatus rather than a bool; eNo means a host name is present.
    const bool hasHostName = target_->getHostName().isEmpty() == QDStatus::eNo;

    // Host name first: a literal is used only when there is no host name, and only when fallback
    // is allowed.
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
            deliverIpv6(*alive, literalIpv6, literalIpv4);
        } else if (!noFallback_ && hasHostName) {
            lookUp(scheduler);
        } else if (literalIpv4 != 0) {
            deliverIpv6(*alive, JDnsUtil::synthesizeNat64Address(literalIpv4), literalIpv4);
        } else if (!noFallback_) {
            alive->handleAddressFailure(
                QDResult(QDError::eNotFound, "Cannot obtain an IPv6 address", QD_LOCATION));
        } else {
            alive->handleAddressFailure(QDResult(QDError::eNotFound, "Missing IPv6 address", QD_LOCATION));
        }
    } else {
        // IPv4 wanted: only a literal IPv4 answers at once, and the literal IPv6 is kept only as
        // its fallback.
        if (literalIpv4 != 0) {
            deliverIpv4(*alive, literalIpv4, literalIpv6);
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

bool JUnifiedAddressSource::fallBack() {
    // True only when the last delivery kept an address of the other family. With noFallback
    // nothing is ever kept, so it is then false.
    fallingBack_ = otherIpv4_ != 0 || otherIpv6_ != kNoIpv6;
    return fallingBack_;
}

void JUnifiedAddressSource::handleAddressResolved(IPV4 ipv4, const IPV6& ipv6) {
    const std::shared_ptr<IAddressTarget> alive = listener_.lock();
    if (alive == nullptr) {
        return;
    }
    // A refused or unreachable address of the kind asked for leaves the other family's to try:
    // the one found, else the literal one.
    const IPV4 otherIpv4 = ipv4 != 0 ? ipv4 : target_->getIPv4Address();
    const IPV6& otherIpv6 = ipv6 != kNoIpv6 ? ipv6 : target_->getIPv6Address();
    if (ipv6_) {
        if (ipv6 != kNoIpv6) {
            deliverIpv6(*alive, ipv6, otherIpv4);
        } else if (!noFallback_) {
            // Only IPv4 was found: its NAT64 form is delivered and the found IPv4 is kept as that
            // address's fallback.
            deliverIpv6(*alive, JDnsUtil::synthesizeNat64Address(ipv4), ipv4);
        } else {
            alive->handleAddressFailure(
                QDResult(QDError::eBadProtocol, "IPv6 address not available", QD_LOCATION));
        }
        return;
    }
    if (ipv4 != 0) {
        deliverIpv4(*alive, ipv4, otherIpv6);
    } else if (!noFallback_ && target_->getIPv4Address() != 0) {
        // No IPv4 was found, so the literal IPv4 serves instead, keeping the found or literal IPv6
        // as its fallback.
        deliverIpv4(*alive, target_->getIPv4Address(), otherIpv6);
    } else if (!noFallback_ && ipv6 != kNoIpv6) {
        // The wish for IPv4 may come from a spec that knows nothing of this host (the direct spec)
        // or was learned on another one: a host with only IPv6 addresses is reached over IPv6.
        deliverIpv6(*alive, ipv6, 0);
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
    // Wraps cause with this file's location before passing it on.
    const QDResult failure = QD_ERROR_OCCURRED(cause);
    // With noFallback the literal is never tried; otherwise a literal that can be delivered
    // replaces the failure.
    if (noFallback_ || !deliverLiteral(*alive)) {
        alive->handleAddressFailure(failure);
    }
}

void JUnifiedAddressSource::lookUp(jscheduler::IScheduler* scheduler) {
    // The target gets only a weak reference, so the look-up does not keep the source alive; this
    // is why resolve requires a shared owner.
    target_->resolve(scheduler, weak_from_this());
}

bool JUnifiedAddressSource::deliverLiteral(IAddressTarget& listener) {
    const IPV4 literalIpv4 = target_->getIPv4Address();
    const IPV6& literalIpv6 = target_->getIPv6Address();
    // When IPv6 is wanted, the literal IPv6 wins. If only the literal IPv4 exists, its NAT64 form
    // is delivered and the IPv4 is kept as the fallback.
    if (ipv6_ && literalIpv6 != kNoIpv6) {
        deliverIpv6(listener, literalIpv6, literalIpv4);
    } else if (literalIpv4 == 0) {
        return false;
    } else if (ipv6_) {
        deliverIpv6(listener, JDnsUtil::synthesizeNat64Address(literalIpv4), literalIpv4);
    } else {
        deliverIpv4(listener, literalIpv4, literalIpv6);
    }
    return true;
}

void JUnifiedAddressSource::deliverIpv4(IAddressTarget& listener, IPV4 address, const IPV6& other) {
    // With noFallback nothing is kept, so fallBack will report false.
    otherIpv6_ = noFallback_ ? kNoIpv6 : other;
    listener.handleIpv4Address(address);
}

void JUnifiedAddressSource::deliverIpv6(IAddressTarget& listener, const IPV6& address, IPV4 other) {
    otherIpv4_ = noFallback_ ? 0 : other;
    listener.handleIpv6Address(address);
}

}  // namespace sockets::jinet
