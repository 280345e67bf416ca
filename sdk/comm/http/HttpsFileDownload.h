// The caller's handle of a file download; see HttpsDownloadHandleT.
#pragma once

#include "comm/http/HttpsDownloadHandleT.h"
#include "comm/http/HttpsFileDownloadRequest.h"
#include "comm/http/IHttpFileDownload.h"

namespace comm::http {

class HttpsFileDownload : public HttpsDownloadHandleT<IHttpFileDownload, HttpsFileDownloadRequest> {
public:
    using HttpsDownloadHandleT::HttpsDownloadHandleT;
};

}  // namespace comm::http
