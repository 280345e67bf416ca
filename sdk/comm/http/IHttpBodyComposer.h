// Joins several body uploads into one body, in the order they are added. Held by shared pointer by
// its caller; one thread at a time.
#pragma once

#include <memory>

#include "comm/http/IHttpBodyUpload.h"
#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"

namespace comm::http {

class CHttpBodyComposerRpcBase : public QDObjectId<void> {};

class IHttpBodyComposer : public CHttpBodyComposerRpcBase {
public:
    // Appends the upload's body after the parts already added; 2021 (ePreconditionFailed) when the
    // composer holds no composite body.
    virtual QDResult addPart(const IHttpBodyUploadPtr& part) = 0;
    // The composite body of all parts in order; 2021 when there is none.
    virtual QDResult getBodyUpload(IHttpBodyUploadPtr& upload) = 0;
};

using IHttpBodyComposerPtr = std::shared_ptr<IHttpBodyComposer>;

}  // namespace comm::http
