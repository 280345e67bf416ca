#include "comm/http/HttpBandwidthStreamFactory.h"

#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http {

HttpBandwidthStreamFactory::HttpBandwidthStreamFactory(bandwidthapi::IGrantProviderPtr grantProvider,
                                                       uint32_t commonParam, uint32_t receiveParam,
                                                       uint32_t sendParam)
    : grantProvider_(std::move(grantProvider)),
      commonParam_(commonParam),
      receiveParam_(receiveParam),
      sendParam_(sendParam) {}

QDResult HttpBandwidthStreamFactory::createStream(sockets::jscheduler::IScheduler* /*scheduler*/,
                                                  IHttpBandwidthStreamPtr& /*stream*/) {
    return QD_ERROR_OCCURRED(QDError::eNotImplemented);
}

}  // namespace comm::http
