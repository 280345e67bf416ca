// The caller's handle of a file download in flight. Dropping the last handle ends the download
// silently. Held by shared pointer by the caller alone; any thread.
#pragma once

#include <memory>

#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"

namespace comm::http {

class CHttpFileDownloadRpcBase : public QDObjectId<void> {};

class IHttpFileDownload : public CHttpFileDownloadRpcBase {
public:
    // Marks the download cancelled and withdraws it from its server agent; nothing is reported
    // afterwards unless its outcome was already handed over.
    virtual QDResult cancel() = 0;
};

using IHttpFileDownloadPtr = std::shared_ptr<IHttpFileDownload>;

}  // namespace comm::http
