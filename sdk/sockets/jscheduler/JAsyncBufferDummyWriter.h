// A buffer writer that discards what it is given: drains response bodies nobody wants (the answer
// to a HEAD request, for one). Stateless; any thread.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IAsyncBufferWriter.h"

namespace sockets::jscheduler {

class JAsyncBufferDummyWriter : public IAsyncBufferWriter {
public:
    // Takes the whole payload as written: *written is its length and the buffer is left empty; 2000.
    QDResult write(const JAsyncBufferPtr& buffer, uint64_t* written) override;
};

}  // namespace sockets::jscheduler
