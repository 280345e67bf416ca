// Hears the one outcome of a file download. Held by shared pointer by the download and by each
// notification task that carries an outcome to it; called on the session's "Notify" worker. The
// layer ignores what it answers.
#pragma once

#include <memory>

#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http {

class HttpResponse;

class CHttpFileDownloadListenerRpcBase : public QDObjectId<void> {};

class IHttpFileDownloadListener : public CHttpFileDownloadListenerRpcBase {
public:
    // The body is in the file.
    virtual QDResult onDownloadSuccess(const HttpResponse& response) = 0;
    // The status was not accepted for download: the response with its body; the file was not
    // written.
    virtual QDResult onDownloadRefused(const HttpResponse& response, const QDMemBlock& body) = 0;
    // The download failed.
    virtual QDResult handleFailure(const QDResult& failure) = 0;
};

using IHttpFileDownloadListenerPtr = std::shared_ptr<IHttpFileDownloadListener>;

}  // namespace comm::http
