/*
 * Makes one stream per call over the factory's provider and gives it the three stored values
 * through initialize. The stream is handed out only once initialize has succeeded.
 */
#include "comm/http/HttpBandwidthStreamFactory.h"

#include <new>
#include <utility>

#include "comm/http/HttpBandwidthStream.h"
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

QDResult HttpBandwidthStreamFactory::createStream(sockets::jscheduler::IScheduler* scheduler,
                                                  IHttpBandwidthStreamPtr& stream) {
    std::shared_ptr<HttpBandwidthStream> made;
    try {
        // Only the allocation can throw here, and its bad_alloc becomes eNoMemory. A failure of
        // initialize is returned as it is. In both cases stream is left as it was.
        made = std::make_shared<HttpBandwidthStream>(scheduler, grantProvider_);
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    QD_RETURN_IF_ERROR(made->initialize(commonParam_, receiveParam_, sendParam_));
    stream = std::move(made);
    return QDError::eNoError;
}

}  // namespace comm::http
