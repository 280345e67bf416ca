// A target address: one server named by host name, by a literal IPv4 or IPv6 address, or by both.
// It resolves its host name without blocking a scheduler: one look-up at a time runs on the
// address resolver's pool and serves every caller that asked while it ran, and each caller hears
// the outcome through a triggered task on its own scheduler thread. Always held by JAddressPtr (its
// look-ups refer to it weakly); shared by lists, the address registry and connection attempts on
// any thread. The mutex guards the look-up state; the values given at construction never change.
// Holds the resolver by shared pointer and the callers' callbacks weakly.
#pragma once

#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jinet/address/IAddressResolvedCallback.h"
#include "sockets/jinet/address/IAddressResolver.h"
#include "sockets/jinet/address/IAddressResolverCallback.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JDnsTypes.h"
#include "sockets/jscheduler/JTriggeredTaskBase.h"

namespace sockets::jinet {

class JAddress : public IAddressResolverCallback, public std::enable_shared_from_this<JAddress> {
public:
    // One caller waiting for a look-up: filled and signalled by whoever ends the wait (the look-up
    // or the address's destruction), then run on the caller's scheduler, where it tells the
    // caller's callback while that exists.
    class ResolveNotifier : public jscheduler::JTriggeredTaskBase {
    public:
        explicit ResolveNotifier(const std::weak_ptr<IAddressResolvedCallback>& listener);
        ResolveNotifier(const ResolveNotifier&) = delete;
        ResolveNotifier& operator=(const ResolveNotifier&) = delete;

        // Stores the outcome and sets the event; once per notifier, on any thread.
        void complete(jscheduler::IPV4 ipv4, const jscheduler::IPV6& ipv6, const QDResult& result);
        // No address at all is the failure in the result; otherwise the addresses.
        void executeTask(jscheduler::IScheduler* scheduler) override;

    private:
        const std::weak_ptr<IAddressResolvedCallback> listener_;
        // Written by complete before the event is set, read by executeTask after it.
        jscheduler::IPV4 ipv4_ = 0;  // 0: none
        jscheduler::IPV6 ipv6_{};    // the any-address: none
        QDResult result_;            // the failure when neither address is set
    };

    // The literal addresses as given: 0 and the any-address stand for none. Nothing resolved yet.
    // literalNamesPeer: without a host name, a TLS peer at this address is checked against the
    // literal address itself (a web server given by its address), not the service's domain.
    JAddress(IAddressResolverPtr resolver, const QDString& hostName, jscheduler::IPV4 ipv4,
             const jscheduler::IPV6& ipv6, bool literalNamesPeer = false);
    // Every caller still waiting hears 2014 "Address resolution did not complete"; a look-up still
    // running finds the address gone and tells nobody.
    ~JAddress() override;
    JAddress(const JAddress&) = delete;
    JAddress& operator=(const JAddress&) = delete;

    // The values given at construction.
    const QDString& getHostName() const { return hostName_; }
    jscheduler::IPV4 getIPv4Address() const { return ipv4_; }
    const jscheduler::IPV6& getIPv6Address() const { return ipv6_; }
    bool literalNamesPeer() const { return literalNamesPeer_; }

    // A host name or a literal IPv4; else whether the literal IPv6 is set.
    bool isValid() const;
    // The host name in lower case; without one (or when lowering fails) the literal IPv4 in
    // dotted form. Addresses with equal keys name the same server.
    QDString getKey() const;
    // The host name, or without one the literal IPv4 in dotted form.
    QDString getHostOrAddressText() const;
    // The address for log lines: the literal IPv4 without host name; with one, the host name and
    // what is known of its addresses ("<resolved>" ones first, else the "<initial>" literal IPv4).
    QDString getDescription() const;

    // Called on the caller's scheduler thread. Starts a look-up of the host name unless one is
    // running (an earlier outcome is never reused), and adds a notifier for listener to the
    // scheduler: the outcome reaches listener there, never inside this call, except when the
    // notifier cannot be allocated: then listener hears 2004 "Allocation failure" at once. Meant
    // for addresses with a host name; the address must be held by a shared pointer.
    void resolve(jscheduler::IScheduler* scheduler, const std::weak_ptr<IAddressResolvedCallback>& listener);

    // The look-up's outcome, on the resolver's worker thread (or inside resolve when the look-up
    // could not be started): every waiting caller is signalled once, outside the mutex.
    void handleAddressResolved(const QDString& hostName, const jscheduler::TIpv4List& ipv4,
                               const jscheduler::TIpv6List& ipv6) override;
    void handleAddressResolveFailed(const QDString& hostName, const QDResult& cause) override;

private:
    using ResolveNotifierPtr = std::shared_ptr<ResolveNotifier>;

    // Ends the running look-up's wait: clears the resolving flag and takes the waiters out; the
    // mutex is held.
    std::vector<ResolveNotifierPtr> takeWaiters();

    const IAddressResolverPtr resolver_;       // service 408; shared with every address made from it
    const QDString hostName_;                  // may be empty
    const jscheduler::IPV4 ipv4_;              // literal; 0: none
    const jscheduler::IPV6 ipv6_;              // literal; the any-address: none
    const bool literalNamesPeer_;              // see the constructor
    mutable QDThreadMutex mutex_;              // guards the fields below
    jscheduler::IPV4 resolvedIpv4_ = 0;        // first IPv4 of the last look-up that found one; 0: none
    jscheduler::IPV6 resolvedIpv6_{};          // first IPv6 of the last look-up that found one
    bool resolved_ = false;                    // a look-up has found at least one address; stays set
    bool resolving_ = false;                   // a look-up is running
    std::vector<ResolveNotifierPtr> waiters_;  // callers of the running look-up, in call order
};

using JAddressPtr = std::shared_ptr<JAddress>;
using JAddressList = std::vector<JAddressPtr>;

}  // namespace sockets::jinet
