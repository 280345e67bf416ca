// The stage that reads a response head from the connection: the status line and the header lines
// up to the empty line, one line at a time as they arrive. One empty line before a status line is
// skipped (a peer that ends a body with a CR LF too many), a second one fails. An interim 1xx
// response (all but 101 Switching Protocols, which ends the exchange on its own terms) is read and
// dropped, and the head that follows it is read in its place. The head as a whole is capped, so that a peer
// cannot make the stage hold unbounded data. Once the head is in, the response keeps the
// connection and goes to the response listener, then the host hears completed. A stage that read a
// whole head may read the next exchange's after reset. Owned by a shared pointer; scheduler thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/JHttpRequest.h"
#include "sockets/jhttp/JHttpResponse.h"
#include "sockets/jhttp/JHttpResponseParser.h"
#include "sockets/jhttp/JHttpStageReadBase.h"

namespace sockets::jhttp {

class JHttpStageReadResponseHeaders : public JHttpStageReadBase {
public:
    // The longest line of a head, in bytes without its line end: a longer one fails the exchange.
    static constexpr size_t kMaxLineLength = 4094;
    // The most bytes the stage reads for response heads, line ends and interim responses included:
    // 256 KiB.
    static constexpr uint64_t kMaxHeadBytes = 256 * 1024;

    JHttpStageReadResponseHeaders() : parser_(&response_) {}

    // Marks the response as the answer to a HEAD request when the method is "HEAD" (any case).
    void setRequest(const JHttpRequest& request) { response_.setRequest(request); }
    // The head as far as it was read.
    const JHttpResponse& getResponse() const { return response_; }

    // Whether the stage read a whole head, so that reset may ready it for another exchange: its step
    // got the connection (the manager tells a stage once) and no longer watches it or waits for
    // its time-out. False before the first start.
    bool isReusable() const { return state_ == eComplete; }
    // Back to the state as made, keeping the task of its time-out; for a reusable stage only.
    void reset();

protected:
    // Reads and parses every complete line the connection holds, until the head is complete, a
    // failure, or no complete line is left (then it waits for the next readable event).
    void handleReadable() override;

private:
    // What a line did to the head.
    enum State : uint32_t {
        eStatusLine = 0,   // the status line is next
        eHeaderLines = 1,  // header lines are next
        eComplete = 2,     // the empty line ended the head
    };

    // Feeds one line of length bytes to the parser as the state says; 4004 when it is malformed, with the
    // line "Failed to parse HTTP response line" or "Failed to parse HTTP header line" added to the parser's.
    QDResult parseLine(const char* line, size_t length);
    // An interim response's head is dropped and the next head read into the same response.
    bool isInterimResponse() const;
    void restartHead();

    uint32_t state_ = eStatusLine;   // a State
    bool emptyLineSkipped_ = false;  // the empty line allowed before this head's status line came
    JHttpResponse response_;         // the head being read
    JHttpResponseParser parser_;     // fills response_
    uint64_t headBytes_ = 0;         // bytes consumed from the connection, capped at kMaxHeadBytes
};

}  // namespace sockets::jhttp
