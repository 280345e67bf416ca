// The host's receiver of a stream request: the headers, the body in chunks as it arrives, then the
// end; or a response that is not streamed (any status but 200, 203 and 206) with its whole body; or a
// failure. Not reference counted: the host owns it and keeps it alive until the request has ended. The
// chunks come on the download's own thread, every one of them before onResponseReceived; the other
// callbacks on the session's notification thread. Objects and bytes are valid during the call.
#pragma once

#include <stddef.h>

#include <vantor/http/IHttpResponse.h>
#include <vantor/types/ITypes.h>

namespace vantor {
namespace http {

class IHttpStreamResponseHandler {
public:
    virtual ~IHttpStreamResponseHandler() {}
    virtual void onResponseHeadersReceived(IHttpResponse* response) = 0;
    // At most 4096 bytes, in body order.
    virtual void onResponseBodyDataChunkReceived(const void* data, size_t size) = 0;
    // The streamed body is complete.
    virtual void onResponseReceived(IHttpResponse* response) = 0;
    // A response that is not streamed, with its collected body.
    virtual void onNoDataResponseReceived(IHttpResponse* response, const void* body, size_t size) = 0;
    virtual void onFailure(types::IResult* result) = 0;
};

}  // namespace http
}  // namespace vantor
