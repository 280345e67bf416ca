// A pull source of request-body bytes: the caller's stream of a body upload, or a reader made from
// an upload so that its body can be read back. Held by shared pointer by the uploader that pulls
// it; called on one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http {

class CHttpBodyReaderRpcBase : public QDObjectId<void> {};

class IHttpBodyReader : public CHttpBodyReaderRpcBase {
public:
    // 2000 with the body's size when it is known; 2008 with size 0 when it is not.
    virtual QDResult getTotalSize(uint64_t& size) = 0;
    // The next piece of the body in chunk, at most maxBytes, the block sized to what was read.
    // 2014 (eEnd) after the last piece; an empty piece with 2000 is no end: ask again.
    virtual QDResult getBodyChunk(uint32_t maxBytes, QDMemBlock& chunk) = 0;
    // Starts the body again; a failure when the source cannot.
    virtual QDResult rewind() = 0;
};

using IHttpBodyReaderPtr = std::shared_ptr<IHttpBodyReader>;

}  // namespace comm::http
