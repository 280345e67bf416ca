// Reads a body upload back as an IHttpBodyReader: the adapter a caller gets from
// IHttpBodyUpload::createBodyReader, over the upload's own asynchronous source reader. Holds the
// source by shared pointer, shared with the upload and every other reader made from it, so they
// all read from one position; keeps no position of its own. Without a source (the empty body)
// every operation answers 2020 (eUnexpected). Used on one thread at a time, the thread the source
// is read on.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/IHttpBodyReader.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jscheduler/IAsyncSourceReader.h"

namespace comm::http {

class HttpSourceReader : public IHttpBodyReader {
public:
    // Over source, which may be empty.
    explicit HttpSourceReader(sockets::jscheduler::IAsyncSourceReaderPtr source);

    // A new reader over source into reader; 2004 when memory runs out, reader then untouched.
    static QDResult create(const sockets::jscheduler::IAsyncSourceReaderPtr& source,
                           IHttpBodyReaderPtr& reader);

    // The source's total size; its failure (a size not known) passes up with size 0.
    QDResult getTotalSize(uint64_t& size) override;
    // Replaces chunk with the next piece of the source, at most maxBytes of it: the rest of a longer
    // piece goes back to the source, which delivers it first next time. A secure piece makes the
    // chunk secure. 2014 (eEnd) once the body is complete; any other answer of the source passes
    // up, 2024 from a source still waiting for its data included; 2005 for maxBytes 0, which could
    // never make progress.
    QDResult getBodyChunk(uint32_t maxBytes, QDMemBlock& chunk) override;
    // The source starts again at its first byte; its failure passes up.
    QDResult rewind() override;

private:
    const sockets::jscheduler::IAsyncSourceReaderPtr source_;  // shared with the upload; may be empty
};

}  // namespace comm::http
