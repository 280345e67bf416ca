// Hears a push-stream download: the head, then the body piece by piece, then the outcome; or a
// refused response with its body; or a failure. Held by shared pointer by the download and its
// notification tasks; the outcomes come on the session's "Notify" worker, the body pieces as they
// arrive. The layer ignores what it answers.
#pragma once

#include <memory>

#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http {

class HttpResponse;

class CHttpPushStreamDownloadListenerRpcBase : public QDObjectId<void> {};

class IHttpPushStreamDownloadListener : public CHttpPushStreamDownloadListenerRpcBase {
public:
    // The status line and headers of a response whose body will be streamed.
    virtual QDResult onResponseHeaders(const HttpResponse& response) = 0;
    // A status that was not accepted for streaming: the response with its collected body.
    virtual QDResult onDownloadRefused(const HttpResponse& response, const QDMemBlock& body) = 0;
    // The next piece of the body, in body order.
    virtual QDResult onBodyChunk(const QDMemBlock& chunk) = 0;
    // The whole body has been delivered.
    virtual QDResult onDownloadSuccess() = 0;
    // The download failed.
    virtual QDResult handleFailure(const QDResult& failure) = 0;
};

using IHttpPushStreamDownloadListenerPtr = std::shared_ptr<IHttpPushStreamDownloadListener>;

}  // namespace comm::http
