// Reads a response body in the chunked transfer coding from a connection: chunk-size lines, chunk
// data handed to the caller, the empty line after each chunk, and the trailer fields after the last
// chunk. Works with non-blocking connections: a read that runs out of bytes answers 2024 and the
// next call goes on from the same point. Owned by a body stage and used on its scheduler thread.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/JHttpHeaderList.h"
#include "sockets/jhttp/JHttpTrailerCollector.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jhttp {

class JHttpChunkedResponseReader {
public:
    explicit JHttpChunkedResponseReader(const jscheduler::JSocketPtr& socket);

    // Decodes what the connection holds into buffer, at most size data bytes; got receives the
    // data bytes placed, done whether the whole body including its trailers has been read. 2024:
    // more bytes are needed (got may still be above 0). A size line that does not fit 255
    // characters fails with 2033, a chunk size above 32 bits with 2025.
    QDResult read(uint8_t* buffer, uint64_t size, uint64_t* got, bool* done);
    const JHttpHeaderList& getTrailers() const { return trailers_.getTrailers(); }

private:
    // The longest line read, terminator included.
    static constexpr uint64_t kLineBufferSize = 256;

    QDResult readSizeLine();
    QDResult readData(uint8_t* buffer, uint64_t room, uint64_t& got);
    QDResult readTrailers();
    // Reads the next line into line_; length receives its text's length, NUL bytes inside counted.
    QDResult readLine(size_t& length);

    jscheduler::JSocketPtr socket_;
    bool needSizeLine_ = true;
    bool inData_ = false;
    bool inTrailers_ = false;
    bool finished_ = false;
    // Bytes of the current chunk not yet read.
    uint64_t remaining_ = 0;
    JHttpTrailerCollector trailers_;
    char line_[kLineBufferSize] = {};
};

}  // namespace sockets::jhttp
