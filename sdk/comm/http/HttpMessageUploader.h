// A request body over one asynchronous source reader: the empty body (no source), a memory block, a
// file or a caller's stream, as the session provider's upload factories build them. Holds the source
// by shared pointer and hands out that same source to the request that sends the body and to every
// reader made from it. Held by shared pointer; the source is read on the session's scheduler thread.
#pragma once

#include "comm/http/IHttpBodyReader.h"
#include "comm/http/IHttpBodyUploadInternal.h"
#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IAsyncSourceReader.h"

namespace comm::http {

class HttpMessageUploader : public IHttpBodyUploadInternal {
public:
    // The empty body until setSourceReader.
    HttpMessageUploader() = default;

    // The body's source; called once, right after construction, by the factory that builds it.
    void setSourceReader(const sockets::jscheduler::IAsyncSourceReaderPtr& source);

    // A new HttpSourceReader over the source (none for the empty body, whose reader answers 2020);
    // 2000, or 2004 when memory runs out.
    QDResult createBodyReader(IHttpBodyReaderPtr& reader) override;
    // The source, shared; empty for the empty body.
    sockets::jscheduler::IAsyncSourceReaderPtr getSourceReader() override;

private:
    sockets::jscheduler::IAsyncSourceReaderPtr source_;  // shared with the readers; empty: no bytes
};

}  // namespace comm::http
