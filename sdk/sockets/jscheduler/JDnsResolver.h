// The stand-alone IDnsResolver: JDnsResolveRefHelper over itself, passing what it hears on to its
// listener while that is alive. Held by shared pointer (its look-ups refer to it weakly); lives on
// the scheduler of its last resolve, which it points at without owning.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/IDnsResolver.h"
#include "sockets/jscheduler/JDnsResolveRefHelper.h"

namespace sockets::jscheduler {

class JDnsResolver : public IDnsResolver,
                     public JDnsResolveRefHelper<JDnsResolver>,
                     public std::enable_shared_from_this<JDnsResolver> {
public:
    void setListener(const std::weak_ptr<IDnsQueryListener>& listener) override { listener_ = listener; }
    void resolve(const QDString& host, IScheduler* scheduler) override;
    void cancel() override;

    void onDnsQueryResolved(const TIpv4List& ipv4, const TIpv6List& ipv6) override;
    void onDnsQueryFailed(const QDResult& failure) override;

private:
    IScheduler* scheduler_ = nullptr;            // of the last resolve; not owned
    std::weak_ptr<IDnsQueryListener> listener_;  // told while alive
};

}  // namespace sockets::jscheduler
