// The session layer's own view of a body upload: the scheduler's asynchronous source from which a
// request host sends the bytes and a composer joins bodies. Every upload the layer makes is one.
// Held by shared pointer; the source is read on the session's scheduler thread.
#pragma once

#include <memory>

#include "comm/http/IHttpBodyUpload.h"
#include "sockets/jscheduler/IAsyncSourceReader.h"

namespace comm::http {

class IHttpBodyUploadInternal : public IHttpBodyUpload {
public:
    // The body's source, shared, not copied; empty for a body of no bytes.
    virtual sockets::jscheduler::IAsyncSourceReaderPtr getSourceReader() = 0;
};

using IHttpBodyUploadInternalPtr = std::shared_ptr<IHttpBodyUploadInternal>;

}  // namespace comm::http
