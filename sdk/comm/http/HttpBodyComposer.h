// Joins several request bodies into one: the composite body's reader delivers the parts one after
// the other, in the order they were added, and its size is the sum of theirs. Owns its composite
// body (CompositeBodyUploader) from initialize on, and through it the parts' source readers. Parts
// are added on the caller's thread before the body is handed to a request; no lock.
#pragma once

#include <memory>
#include <vector>

#include "comm/http/IHttpBodyComposer.h"
#include "comm/http/IHttpBodyReader.h"
#include "comm/http/IHttpBodyUpload.h"
#include "comm/http/IHttpBodyUploadInternal.h"
#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IAsyncSourceReader.h"
#include "sockets/jscheduler/JAsyncCompositeReader.h"

namespace comm::http {

class HttpBodyComposer : public IHttpBodyComposer {
public:
    class CompositeBodyUploader;

    // Without a composite body until initialize.
    HttpBodyComposer() = default;

    // Makes a new, empty composite body, replacing an earlier one; 2004 when memory runs out.
    QDResult initialize();

    // Appends the part's source to the composite body; a part without one (the empty body) adds
    // nothing. 2021 (ePreconditionFailed) without a composite body; 2005 for a part that is not an
    // upload of this layer, or one that is or holds this composer's own body, whose reading and
    // sizing would never end.
    QDResult addPart(const IHttpBodyUploadPtr& part) override;
    // The composite body, the same object on every call; parts added later join it. 2021 without one.
    QDResult getBodyUpload(IHttpBodyUploadPtr& upload) override;

private:
    std::shared_ptr<CompositeBodyUploader> uploader_;  // empty until initialize
};

// The composite body itself: one JAsyncCompositeReader over the parts' sources, shared with the
// request that sends it and every reader made from it. Keeps its parts so that a composer can tell
// whether a body holds another.
class HttpBodyComposer::CompositeBodyUploader : public IHttpBodyUploadInternal {
public:
    // Without a composite reader until initialize.
    CompositeBodyUploader() = default;

    // Makes the composite reader; 2004 when memory runs out.
    QDResult initialize();
    // Appends the part's source after the others; nothing for a part without one. 2021 without a
    // composite reader; 2005 for a part that is or holds this body.
    QDResult addPart(const IHttpBodyUploadInternalPtr& part);
    // Whether source is this body's reader or the source of a part at any depth.
    bool holds(const sockets::jscheduler::IAsyncSourceReaderPtr& source) const;

    // A new HttpSourceReader over the composite reader; 2000, or 2004 when memory runs out.
    QDResult createBodyReader(IHttpBodyReaderPtr& reader) override;
    // The composite reader, shared; empty before initialize.
    sockets::jscheduler::IAsyncSourceReaderPtr getSourceReader() override;

private:
    std::shared_ptr<sockets::jscheduler::JAsyncCompositeReader> reader_;  // empty until initialize
    std::vector<IHttpBodyUploadInternalPtr> parts_;                       // with a source, in order
};

}  // namespace comm::http
