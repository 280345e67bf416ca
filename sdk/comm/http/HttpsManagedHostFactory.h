// Makes the request hosts of a session's server agents, each with a coordinator factory of its own;
// it keeps the session's bandwidth stream factory for their connections. Held by shared pointer by
// the agent and its host manager; scheduler thread only.
#pragma once

#include <memory>

#include "comm/http/IHttpBandwidthStreamFactory.h"
#include "comm/http/IHttpsManagedHostFactory.h"

namespace comm::http {

class HttpsManagedHostFactory : public IHttpsManagedHostFactory {
public:
    // bandwidth may be empty: connections then run unthrottled.
    explicit HttpsManagedHostFactory(IHttpBandwidthStreamFactoryPtr bandwidth);

    // A request host on scheduler reporting to listener, initialised (throttles and bandwidth stream
    // when the session has a bandwidth provider): 2000 with host set; the initialisation's failure
    // passed up, host then untouched.
    QDResult createManagedHost(sockets::jscheduler::IScheduler* scheduler,
                               const std::weak_ptr<IHttpsManagedHostListener>& listener,
                               IHttpsManagedHostPtr& host) override;

    const IHttpBandwidthStreamFactoryPtr& getBandwidthStreamFactory() const { return bandwidth_; }

private:
    const IHttpBandwidthStreamFactoryPtr bandwidth_;  // the session's; may be empty
};

}  // namespace comm::http
