// The common part of the stages that read a response body from the connection the head came on:
// it derives the body's framing from the head (none, a Content-Length, the chunked coding, or the
// peer's close), completes at once when there is no body without asking for the connection, and
// decodes chunked bodies through a reader of its own. The head reaches it as the pre-data stage's
// response listener; it passes the head on to its own response listener (the data coordinator).
// Points at its chunked listener, which must outlive it. Owned by a shared pointer; scheduler
// thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jhttp/IHttpChunkedResponseListener.h"
#include "sockets/jhttp/IHttpResponseListener.h"
#include "sockets/jhttp/JHttpChunkedResponseReader.h"
#include "sockets/jhttp/JHttpResponse.h"
#include "sockets/jhttp/JHttpStageReadBase.h"

namespace sockets::jhttp {

class JHttpStageReadBodyBase : public JHttpStageReadBase, public IHttpResponseListener {
public:
    // The largest body a stage keeps or decodes into memory: 1 MiB.
    static constexpr uint64_t kMaxBodySize = 1048576;
    // The line a failed read of the body adds to the cause.
    static constexpr const char* kReadFailed = "Failed to read HTTP response body from the socket";

    // Told the trailers of a chunked body once it has been read; raw, not owned, may be null.
    void setChunkedResponseListener(IHttpChunkedResponseListener* listener) { chunkedListener_ = listener; }
    // Drops the stage's pointers to the connection (the connection itself stays open).
    void releaseSocket();

    // A body known to be empty completes at once (the connection is not asked for); otherwise the
    // connection is asked for as in every read stage.
    void start(IScheduler* scheduler) override;
    // A chunked body gets a fresh decoder over the connection, then the connection is watched.
    void handleSocketConnected(const JSocketPtr& socket) override;
    // Derives the framing of the body that follows this head, then passes the head on.
    void handleResponse(const JHttpResponse& response) override;

protected:
    // Tells the host started and completed without touching the connection; the stage's own
    // notifications are bypassed, since nothing is watched or armed yet.
    void completeAtOnce(IScheduler* scheduler);
    // Fails with code 4004 and the line appended to the cause.
    QDResult httpFailure(const QDResult& cause, const char* line) const;

    bool isLengthKnown() const { return lengthKnown_; }
    bool isChunked() const { return chunked_; }
    bool isEmptyBody() const { return lengthKnown_ && contentLength_ == 0; }
    uint64_t getContentLength() const { return contentLength_; }
    // Hands the chunked body's trailers to the chunked listener, when one is set.
    void passTrailersOn();
    JHttpChunkedResponseReader& getChunkedReader() { return *chunkedReader_; }

    // Body bytes read so far in this exchange.
    uint64_t bytesRead_ = 0;

private:
    bool lengthKnown_ = false;                                   // contentLength_ holds the body's length
    bool chunked_ = false;                                       // the final transfer coding is chunked
    uint64_t contentLength_ = 0;                                 // bytes; 0 when unknown
    IHttpChunkedResponseListener* chunkedListener_ = nullptr;    // not owned; may be null
    std::shared_ptr<JHttpChunkedResponseReader> chunkedReader_;  // made for each chunked body
};

using JHttpStageReadBodyBasePtr = std::shared_ptr<JHttpStageReadBodyBase>;

}  // namespace sockets::jhttp
