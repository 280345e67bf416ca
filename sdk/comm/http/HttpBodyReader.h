// Lets a caller's IHttpBodyReader (the body stream of a request) serve as the blocking buffer reader
// a stream retriever pulls on its "StreamRetriever" thread, so that the caller's blocking reads never
// run on a session's scheduler thread. Holds the caller's reader by shared pointer until close.
// Driven by one thread at a time (the retriever's); no lock.
#pragma once

#include <cstdint>

#include "comm/http/IHttpBodyReader.h"
#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IAsyncBufferReader.h"
#include "sockets/jscheduler/JAsyncBuffer.h"

namespace comm::http {

class HttpBodyReader : public sockets::jscheduler::IAsyncBufferReader {
public:
    // Over the caller's reader (not null).
    explicit HttpBodyReader(IHttpBodyReaderPtr reader);

    // The caller reader's total size; its failure (a body of unknown size) passes up with its code.
    // 2020 (eUnexpected) after close.
    QDResult getSize(uint64_t* size) override;
    // Empties the buffer, then fills it with one chunk of at most its capacity from the caller's
    // reader. A longer chunk is not copied: 2011 (eTooMany). The reader's failure passes up with its
    // own code, 2014 (eEnd) at the end of the body; the buffer stays empty then. 2020 after close.
    QDResult read(const sockets::jscheduler::JAsyncBufferPtr& buffer) override;
    // The caller reader's rewind; its failure passes up. 2020 after close.
    QDResult rewind() override;
    // Lets go of the caller's reader; 2000.
    QDResult close() override;

private:
    IHttpBodyReaderPtr reader_;  // the caller's; empty after close
};

}  // namespace comm::http
