// Turns a request body whose total size is open into the chunked transfer coding: each buffer the
// body source delivers becomes one chunk, its size line written into the buffer's prefix room in
// front of the data, and the source's end becomes the last chunk with an empty trailer part. The
// CR LF that ends a chunk's data goes in front of the next size line (or of the last chunk), so no
// buffer needs room behind its data. Held by shared pointer; lives on one scheduler thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IAsyncSourceReader.h"
#include "sockets/jscheduler/JAsyncBuffer.h"
#include "sockets/jscheduler/JAsyncReaderBase.h"

namespace sockets::jhttp {

class JHttpChunkedStreamEncoder : public jscheduler::JAsyncReaderBase {
public:
    // The prefix room asked of the source: the longest size line, with the CR LF that closes the
    // chunk before it.
    static constexpr uint64_t kPrefixRoom = 20;

    JHttpChunkedStreamEncoder() = default;

    // Keeps the source and asks it for prefix room in front of every buffer; a refusal is passed up.
    QDResult initialize(const jscheduler::IAsyncSourceReaderPtr& source);

    // Always 2008 with size 0: a chunked body's size is not known in advance.
    QDResult getTotalSize(uint64_t* size) override;
    QDResult reservePrefix(uint64_t n) override;
    QDResult start(jscheduler::IScheduler* scheduler,
                   const std::weak_ptr<jscheduler::IAsyncSourceReaderListener>& listener) override;
    void stop() override;
    // A buffer given back comes first, as it is; then the source's next buffer as a chunk; then the
    // last chunk once; then 2014.
    QDResult read(jscheduler::JAsyncBufferPtr& out) override;
    void unreadBuffer(jscheduler::JAsyncBufferPtr& buffer) override;
    void releaseBuffer(jscheduler::JAsyncBufferPtr& buffer) override;
    QDResult rewind() override;

private:
    // Puts the size line in front of the buffer's data. 2020 "Chunked encoding of empty buffer" for
    // a buffer without data.
    QDResult encodeBuffer(jscheduler::JAsyncBuffer& buffer);
    // Hands the waiting given-back buffers to the source, except the end buffer.
    void dropGivenBack();
    // Back to the body's first byte: nothing sent yet.
    void restart();

    jscheduler::IAsyncSourceReaderPtr source_;
    jscheduler::JAsyncBufferList givenBack_;
    // Carries the last chunk (with the CR LF closing the chunk before it).
    jscheduler::JAsyncBufferPtr endBuffer_;
    bool finished_ = false;
    // A chunk went out whose data still needs its closing CR LF.
    bool chunkOpen_ = false;
};

}  // namespace sockets::jhttp
