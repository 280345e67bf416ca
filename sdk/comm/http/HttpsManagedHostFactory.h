// Makes the request hosts of a session's server agents; it keeps the session's bandwidth stream
// factory for their connections. Request hosts are not part of the library yet, so
// createManagedHost makes none and answers 2018. Held by shared pointer by the agent and its host
// manager; scheduler thread only.
#pragma once

#include <memory>

#include "comm/http/IHttpBandwidthStreamFactory.h"
#include "comm/http/IHttpsManagedHostFactory.h"

namespace comm::http {

class HttpsManagedHostFactory : public IHttpsManagedHostFactory {
public:
    // bandwidth may be empty: connections then run unthrottled.
    explicit HttpsManagedHostFactory(IHttpBandwidthStreamFactoryPtr bandwidth);

    // 2018; host stays untouched.
    QDResult createManagedHost(sockets::jscheduler::IScheduler* scheduler,
                               const std::weak_ptr<IHttpsManagedHostListener>& listener,
                               IHttpsManagedHostPtr& host) override;

    const IHttpBandwidthStreamFactoryPtr& getBandwidthStreamFactory() const { return bandwidth_; }

private:
    const IHttpBandwidthStreamFactoryPtr bandwidth_;  // the session's; may be empty
};

}  // namespace comm::http
