// A request body as the caller hands it to a request: made by the body-upload factories of the
// session provider and by a body composer. Opaque to the caller, who may only read it back; the
// layer's own view is IHttpBodyUploadInternal. Held by shared pointer; any thread.
#pragma once

#include <memory>

#include "comm/http/IHttpBodyReader.h"
#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"

namespace comm::http {

class CHttpBodyUploadRpcBase : public QDObjectId<void> {};

class IHttpBodyUpload : public CHttpBodyUploadRpcBase {
public:
    // A new reader over this body, handed out through reader.
    virtual QDResult createBodyReader(IHttpBodyReaderPtr& reader) = 0;
};

using IHttpBodyUploadPtr = std::shared_ptr<IHttpBodyUpload>;

}  // namespace comm::http
