/*
 * Makes one HttpsRequestHost per call, giving each a new coordinator factory and the shared
 * bandwidth stream factory, and hands it out only once its initialize succeeded.
 */
#include "comm/http/HttpsManagedHostFactory.h"

#include <utility>

#include "comm/http/HttpsCoordinatorFactory.h"
#include "comm/http/HttpsRequestHost.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http {

HttpsManagedHostFactory::HttpsManagedHostFactory(IHttpBandwidthStreamFactoryPtr bandwidth)
    : bandwidth_(std::move(bandwidth)) {}

QDResult HttpsManagedHostFactory::createManagedHost(sockets::jscheduler::IScheduler* scheduler,
                                                    const std::weak_ptr<IHttpsManagedHostListener>& listener,
                                                    IHttpsManagedHostPtr& host) {
    const auto made = std::make_shared<HttpsRequestHost>(
        scheduler, listener, std::make_shared<HttpsCoordinatorFactory>(), bandwidth_);
    // On failure the host made here is dropped and the caller's host pointer is left as it was.
    QD_RETURN_IF_ERROR(made->initialize());
    host = made;
    return QDError::eNoError;
}

}  // namespace comm::http
