// The connection core's address source for one connection attempt: decides from the plan's three
// switches whether to hand the connect manager the target's literal address, to resolve its host
// name, or to synthesise an IPv6 address (NAT64, 64:ff9b::/96) from an IPv4 one, and gives exactly
// one answer per resolve. Literal answers come inside resolve; answers that need the look-up come
// later through JAddress::resolve on the same scheduler. Where fallback is allowed it keeps the
// target's address of the other family, which the connect manager asks for (fallBack) when the
// one delivered was refused. Held by its connect manager's shared pointer (it hands the target a
// weak reference to itself); holds the target address and points at the connect manager weakly.
// Lives on the connect manager's scheduler thread and takes no lock.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/address/IAddressResolvedCallback.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jscheduler/IAddressSource.h"
#include "sockets/jscheduler/IAddressTarget.h"
#include "sockets/jscheduler/IScheduler.h"

namespace sockets::jinet {

class JUnifiedAddressSource : public jscheduler::IAddressSource,
                              public IAddressResolvedCallback,
                              public std::enable_shared_from_this<JUnifiedAddressSource> {
public:
    // preferHostName: resolve the host name even when a literal address exists; ipv6: deliver an
    // IPv6 address, else an IPv4 one; noFallback: never fall back from one kind of address to the
    // other after a failure. No listener yet.
    JUnifiedAddressSource(JAddressPtr target, bool preferHostName, bool ipv6, bool noFallback);
    JUnifiedAddressSource(const JUnifiedAddressSource&) = delete;
    JUnifiedAddressSource& operator=(const JUnifiedAddressSource&) = delete;

    // Replaces the listener, then answers it as the switches decide: a literal address or a
    // failure (2008 with the missing piece named) at once, or a look-up of the host name whose
    // answer comes on scheduler. A listener already gone hears nothing. The source must be held by
    // a shared pointer.
    void resolve(jscheduler::IScheduler* scheduler,
                 const std::weak_ptr<jscheduler::IAddressTarget>& listener) override;
    // Forgets the listener: a look-up still running answers nobody.
    void cancel() override;
    // The address delivered last was refused or unreachable. Without no-fallback, when the target
    // has an address of the other family (the look-up's first, else the literal one; for a NAT64
    // address, the IPv4 address it was made from) that was not delivered in this resolve, the next
    // resolve delivers it at once, and the answer is true. Otherwise false. One fallback a resolve:
    // the address it delivers has none of its own.
    bool fallBack() override;

    // The look-up's answer: the address of the kind asked for, or a fallback the switches allow
    // (for IPv6 the NAT64 form of the IPv4 found; for IPv4 the literal IPv4, else the IPv6 found),
    // else 2025 naming the kind that is missing.
    void handleAddressResolved(jscheduler::IPV4 ipv4, const jscheduler::IPV6& ipv6) override;
    // The look-up failed: a literal fallback the switches allow, else the failure passed on.
    void handleAddressResolveFailed(const QDResult& cause) override;

private:
    // Starts the look-up of the target's host name.
    void lookUp(jscheduler::IScheduler* scheduler);
    // The target's literal address of the kind asked for: with IPv6, the literal IPv6, else the
    // NAT64 form of the literal IPv4; otherwise the literal IPv4. False, nothing told, without one.
    bool deliverLiteral(jscheduler::IAddressTarget& listener);
    // Tells listener the address, and keeps other (the target's address of the other family; 0 or
    // the any-address for none) for fallBack when fallback is allowed.
    void deliverIpv4(jscheduler::IAddressTarget& listener, jscheduler::IPV4 address,
                     const jscheduler::IPV6& other);
    void deliverIpv6(jscheduler::IAddressTarget& listener, const jscheduler::IPV6& address,
                     jscheduler::IPV4 other);

    const JAddressPtr target_;
    const bool preferHostName_;
    const bool ipv6_;
    const bool noFallback_;
    std::weak_ptr<jscheduler::IAddressTarget> listener_;  // empty when none; may have gone
    // The other family's address of the last delivery, for fallBack: at most one is set; 0 and the
    // any-address when there is none, with no-fallback, and once it was handed out.
    jscheduler::IPV4 otherIpv4_ = 0;
    jscheduler::IPV6 otherIpv6_{};
    bool fallingBack_ = false;  // the next resolve delivers the other address; set by fallBack
};

}  // namespace sockets::jinet
