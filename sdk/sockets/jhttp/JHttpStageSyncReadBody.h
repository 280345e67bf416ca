// The body stage of the synchronous flavour: collects the whole body into a memory block before the
// stage completes. A Content-Length body goes into a block sized once to that length; a chunked or
// close-framed body grows the block in steps up to 1 MiB. Shares the block with the coordinator
// that reports it. Owned by a shared pointer; scheduler thread only.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jhttp/JHttpStageReadBodyBase.h"

namespace sockets::jhttp {

class JHttpStageSyncReadBody : public JHttpStageReadBodyBase {
public:
    explicit JHttpStageSyncReadBody(std::shared_ptr<QDMemBlock> body);

    // Sizes the block: to the Content-Length, or empty for a body that grows. A Content-Length
    // above 1 MiB leaves the block empty and fails the stage at once with 2011 "HTTP response body
    // too big", before anything is allocated or read.
    void start(IScheduler* scheduler) override;
    // Derives the framing and empties the block.
    void handleResponse(const JHttpResponse& response) override;

protected:
    void handleReadable() override;

private:
    // The three framings. Each reads what the connection holds and ends the stage, or returns to
    // wait for the next readable moment. On a failure the block keeps the bytes read so far, its
    // size set to them, except after 2011, which leaves the block at its grown size.
    void readContentLength();
    void readUntilClose();
    void readChunked();
    // Sizes the block for the body the head announced; 2011 for a Content-Length above 1 MiB.
    QDResult sizeBlock();
    // Grows the block before a read into it; false after failing the stage (no room is left
    // within 1 MiB: 2011, or the resize failed).
    bool makeRoom();
    // Ends the stage with the bytes read so far as the body, read to its end.
    void complete();
    void fail(const QDResult& result);

    std::shared_ptr<QDMemBlock> body_;  // shared with the coordinator; never empty
};

}  // namespace sockets::jhttp
