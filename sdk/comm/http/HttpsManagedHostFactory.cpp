#include "comm/http/HttpsManagedHostFactory.h"

#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http {

HttpsManagedHostFactory::HttpsManagedHostFactory(IHttpBandwidthStreamFactoryPtr bandwidth)
    : bandwidth_(std::move(bandwidth)) {}

QDResult HttpsManagedHostFactory::createManagedHost(
    sockets::jscheduler::IScheduler* /*scheduler*/,
    const std::weak_ptr<IHttpsManagedHostListener>& /*listener*/, IHttpsManagedHostPtr& /*host*/) {
    return QD_ERROR_OCCURRED(QDError::eNotImplemented);
}

}  // namespace comm::http
