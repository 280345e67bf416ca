// The caller's handle of a push-stream download; see HttpsDownloadHandleT.
#pragma once

#include "comm/http/HttpsDownloadHandleT.h"
#include "comm/http/HttpsPushStreamDownloadRequest.h"
#include "comm/http/IHttpPushStreamDownload.h"

namespace comm::http {

class HttpsPushStreamDownload
    : public HttpsDownloadHandleT<IHttpPushStreamDownload, HttpsPushStreamDownloadRequest> {
public:
    using HttpsDownloadHandleT::HttpsDownloadHandleT;
};

}  // namespace comm::http
