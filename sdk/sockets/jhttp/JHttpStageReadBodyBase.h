// The common part of the stages that read a response body from the connection the head came on:
// it derives the body's framing from the head (none, a Content-Length, the chunked coding, or the
// peer's close), completes at once when there is no body without asking for the connection, and
// decodes chunked bodies through a reader of its own. The head reaches it as the pre-data stage's
// response listener; it keeps a copy, on which it marks the body read to its end (every copy of
// the head learns it, see JHttpResponse), and passes the head on to its own response listener
// (the data coordinator). Points at its chunked listener, which must outlive it. Owned by a shared
// pointer; scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "sockets/jhttp/IHttpChunkedResponseListener.h"
#include "sockets/jhttp/IHttpResponseListener.h"
#include "sockets/jhttp/JHttpBodyFraming.h"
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
    // The line a head whose framing cannot be read adds to the cause.
    static constexpr const char* kBadFraming = "Invalid HTTP response body framing";

    // Told the trailers of a chunked body once it has been read; raw, not owned, may be null.
    void setChunkedResponseListener(IHttpChunkedResponseListener* listener) { chunkedListener_ = listener; }
    // Drops the stage's pointers to the connection, its copy of the head's included (the
    // connection itself stays open).
    void releaseSocket();

    // A body known to be empty completes at once (the connection is not asked for), and a head
    // whose framing could not be derived fails at once with 4004 and kBadFraming added to the
    // cause (a length the peer may mean differently is never guessed at); otherwise the connection
    // is asked for as in every read stage.
    void start(IScheduler* scheduler) override;
    // A chunked body gets a fresh decoder over the connection, then the connection is watched.
    void handleSocketConnected(const JSocketPtr& socket) override;
    // Derives the framing of the body that follows this head (JHttpBodyFraming), keeps a copy of
    // the head, then passes the head on.
    void handleResponse(const JHttpResponse& response) override;

protected:
    // Tells the host started, then the outcome (completed for a success), without touching the
    // connection; the stage's own notifications are bypassed, since nothing is watched or armed yet.
    void endAtOnce(IScheduler* scheduler, const QDResult& outcome);
    // Fails with code 4004 and the line appended to the cause.
    QDResult httpFailure(const QDResult& cause, const char* line) const;

    bool isLengthKnown() const {
        return framing_.getKind() == JHttpBodyFraming::Kind::eNone ||
               framing_.getKind() == JHttpBodyFraming::Kind::eLength;
    }
    bool isChunked() const { return framing_.getKind() == JHttpBodyFraming::Kind::eChunked; }
    bool isEmptyBody() const {
        return !framingFailure_._isQDResultError() && isLengthKnown() && framing_.getLength() == 0;
    }
    // Bytes of a body framed by its length; 0 otherwise.
    uint64_t getContentLength() const { return framing_.getLength(); }
    // The head of the body being read, on its connection.
    const JHttpResponse& getHead() const { return head_; }
    // The body has been read to its end: every copy of the head learns it.
    void markBodyRead() { head_.markBodyRead(); }
    // Hands the chunked body's trailers to the chunked listener, when one is set.
    void passTrailersOn();
    JHttpChunkedResponseReader& getChunkedReader() { return *chunkedReader_; }

    // Body bytes read so far in this exchange.
    uint64_t bytesRead_ = 0;

private:
    JHttpResponse head_;                                         // the last head; shares its connection
    JHttpBodyFraming framing_;                                   // of head_, when framingFailure_ is none
    QDResult framingFailure_;                                    // why head_ has no framing; 2000: it has
    IHttpChunkedResponseListener* chunkedListener_ = nullptr;    // not owned; may be null
    std::shared_ptr<JHttpChunkedResponseReader> chunkedReader_;  // made for each chunked body
};

using JHttpStageReadBodyBasePtr = std::shared_ptr<JHttpStageReadBodyBase>;

}  // namespace sockets::jhttp
