// The protocol of a host's receiver of a stream request: the headers, the body in chunks, then the end;
// or a response that is not streamed with its whole body; or a failure. The active-request object of
// the send retains it. Chunks come on the download's own thread, every one before onResponseReceived;
// the other callbacks on the session's notification thread.
#pragma once

#include <stdint.h>

#include <vantor/objc/Error.h>
#include <vantor/objc/VTRHttpResponse.h>

#include <memory>
#include <optional>
#include <vector>

namespace vantor {
namespace objc {

class VTRHttpStreamResponseHandler {
public:
    virtual ~VTRHttpStreamResponseHandler() = default;
    virtual void onResponseHeadersReceived(const std::shared_ptr<VTRHttpResponse>& response) = 0;
    // A copy of at most 4096 bytes, in body order.
    virtual void onResponseBodyDataChunkReceived(const std::optional<std::vector<uint8_t>>& data) = 0;
    // The streamed body is complete.
    virtual void onResponseReceived(const std::shared_ptr<VTRHttpResponse>& response) = 0;
    // A response that is not streamed, with a copy of its collected body.
    virtual void onNoDataResponseReceived(const std::shared_ptr<VTRHttpResponse>& response,
                                          const std::optional<std::vector<uint8_t>>& body) = 0;
    // The request failed: an error object carrying the public code.
    virtual void onFailure(const std::shared_ptr<Error>& error) = 0;
};

}  // namespace objc
}  // namespace vantor
