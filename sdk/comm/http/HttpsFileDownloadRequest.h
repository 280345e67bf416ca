// A file download: an accepted response's body goes to the file the caller named (through a
// temporary file beside it that takes the file's place just before the success is told), a refused
// response goes to onDownloadRefused with its body collected in memory, and the caller's listener
// hears one of success, refusal or failure as a notify task on the session's "Notify" worker. A
// failed or cancelled download leaves an existing file as it was. A HEAD request's body is drained
// and no file is touched. There is no notification of the head.
// Ownership and threads as HttpsPushStreamDownloadRequestBase; holds the file writer while the body
// is written.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/HttpListenerNotifyTask.h"
#include "comm/http/HttpsDownloadRequestT.h"
#include "comm/http/IHttpFileDownload.h"
#include "comm/http/IHttpFileDownloadListener.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/IAsyncBufferWriter.h"
#include "sockets/jscheduler/JAsyncBufferFileWriter.h"

namespace comm::http {

class HttpsFileDownloadRequest : public HttpsDownloadRequestT<IHttpFileDownloadListener, IHttpFileDownload> {
public:
    using Listener = IHttpFileDownloadListener;

    // "HttpsFileDownloadSuccess": the response to onDownloadSuccess.
    class SuccessNotifyTask : public HttpListenerNotifyTask<Listener> {
    public:
        SuccessNotifyTask(IHttpFileDownloadListenerPtr listener, const HttpResponse& response);
    };

    // As the base, with filePath, where the body goes; listener must not be empty.
    HttpsFileDownloadRequest(const HttpRequest& request, IHttpBodyUploadInternalPtr upload,
                             uint32_t timeoutMs, std::shared_ptr<HttpCookieManager> jar,
                             const QDString& filePath, IHttpFileDownloadListenerPtr listener,
                             sockets::jscheduler::ISchedulerClockPtr clock, uint64_t bodyLimitBytes);

protected:
    // HEAD: a writer that drops the body. Otherwise a file writer on a temporary file beside filePath;
    // its failure to open (the file layer's code) is passed up.
    QDResult createBodyWriter(sockets::jscheduler::IAsyncBufferWriterPtr& writer) override;
    // None: the body is written at once.
    QDTaskPtr createResponseHeadersTask() override;
    // Puts the written file in place first; when that fails the download fails with it.
    QDTaskPtr createSuccessTask() override;
    // Removes the temporary file unless the success put it in place.
    void releaseBodyWriter() override;

private:
    const QDString filePath_;                                                  // the destination
    std::shared_ptr<sockets::jscheduler::JAsyncBufferFileWriter> fileWriter_;  // while the body is written
};

}  // namespace comm::http
