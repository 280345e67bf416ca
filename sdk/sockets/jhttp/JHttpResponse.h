// One HTTP/1.x response head as the engine reads it: status line, header fields (later extended by
// chunk trailers), whether it answers a HEAD request, and the connection it came from, held so
// that a following body stage or authentication attempt uses the same connection. A plain value:
// copies share the connection; a move hands the header fields and the connection over and leaves
// both empty in the source. Used on one scheduler thread at a time.
//
// The head passes whole from stage to coordinator to stage, so copies share one list of fields
// until one of them changes it (copy on write); a change by one copy is never seen by another.
// A reference from the const getHeaders is good until the response next changes or is assigned;
// the list the other getHeaders hands out stays this response's own for good.
//
// Whether the connection may carry another exchange is the response's verdict, mayReuseConnection,
// which every party that hands a connection on consults (the coordinators when started again, the
// discard stage, and later the connection layer), closing the connection otherwise; a holder that
// watches its idle connection's readability (the session's request host) takes the verdict as the
// exchange completes instead, mayKeepConnectionWatched. It may when all of these hold:
// - the response is "HTTP/1.1" without the token "close" in "Connection", or "HTTP/1.0" with the
//   token "keep-alive" there (RFC 9112 section 9.3);
// - it is no 101, unless the request asked for an upgrade: then the connection belongs to the new
//   protocol, and is kept for it rather than closed;
// - its body is framed by a length or by the chunked coding (or there is none: a HEAD answer, 1xx,
//   204, 304, a length of 0), never by the close, and the head does not carry both
//   "Transfer-Encoding" and "Content-Length" (JHttpBodyFraming);
// - the body has been read to its end: the stage that reads it marks it so (markBodyRead), and
//   every copy of the head learns it, since they share that one mark;
// - the connection holds nothing beyond the message: bytes the peer sent before the next request
//   answer nothing that was asked. Counted are the bytes read ahead, those a filter holds (a TLS
//   layer's decoded records, or a record of which only a part came) and what waits at the
//   system (bytes, the peer's end, a reset), however long the connection sat idle
//   (JSocket::hasUnreadBytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpBodyFraming.h"
#include "sockets/jhttp/JHttpHeaderList.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jhttp {

class JHttpRequest;

class JHttpResponse {
public:
    using JSocketPtr = jscheduler::JSocketPtr;

    // Status 0, empty texts, no fields, no connection, not a HEAD answer.
    JHttpResponse() = default;
    JHttpResponse(const JHttpResponse& other);
    JHttpResponse& operator=(const JHttpResponse& other);
    JHttpResponse(JHttpResponse&& other);
    JHttpResponse& operator=(JHttpResponse&& other);
    ~JHttpResponse() = default;

    // Marks the response as the answer to a HEAD request, which has no body whatever its status
    // and fields say, exactly when the request's method is "HEAD" compared without case, and
    // notes whether the request asked for an upgrade (it carries "Upgrade").
    void setRequest(const JHttpRequest& request);
    void setStatusLine(uint32_t status, const QDString& version, const QDString& reasonPhrase);
    // As above, from texts of the given lengths that need no terminating NUL: 2000, or 2004 with
    // the response untouched when a text cannot be held.
    QDResult setStatusLine(uint32_t status, const char* version, size_t versionLength,
                           const char* reasonPhrase, size_t reasonPhraseLength);
    // Appends one field.
    void addHeader(const char* name, const char* value);

    // 0 until the status line is read.
    uint32_t getStatusCode() const { return status_; }
    const QDString& getVersion() const;
    // The rest of the status line after the status code; may be empty.
    const QDString& getReasonPhrase() const;
    // Wrap the list in a JHttpHeaderInterpreter or JHttpHeaderEditor.
    JHttpHeaderList& getHeaders();
    const JHttpHeaderList& getHeaders() const;
    bool isHeadResponse() const { return headResponse_; }

    // An empty pointer releases the connection. The first connection a response gets starts the
    // mark of its body's end, which its copies share from then on.
    void setSocket(const JSocketPtr& socket);
    JSocketPtr getSocket() const { return connection_; }

    // The body that follows this head has been read to its end on the connection; every copy of
    // the head sees it. Nothing without a connection.
    void markBodyRead();
    // Whether the connection may carry another exchange, by the rule above. False without a
    // connection.
    bool mayReuseConnection() const;
    // The same, asked right after the body was read by a holder that watches the connection's
    // readability from then until it hands it on: the system is asked for bytes only when the last
    // receive filled what it asked for (JSocket::hasUnreadBytesBeforeWatch), since bytes arriving
    // later show as readability.
    bool mayKeepConnectionWatched() const;
    // Works out the body's framing now that the head is complete, so that this response and its
    // copies answer JHttpBodyFraming::derive (the body stage, mayReuseConnection) without reading
    // the fields again. A change of the status line, the request or the fields forgets it; nothing
    // is kept for a head whose framing fails, nor once the fields were handed out for change.
    void keepFraming();

private:
    // Reads the head's lines straight into the fields this response holds.
    friend class JHttpResponseParser;
    // Answers from the framing kept.
    friend class JHttpBodyFraming;

    // The texts of a status line; a new status line gets a new one, so copies never see it change.
    struct StatusTexts {
        // The first token of the status line.
        QDString version;
        QDString reasonPhrase;
    };

    // The fields this response alone holds: made, or copied from a shared list, when needed. Defined
    // here, since a head's parser asks for every line: the usual answer, a list of its own already,
    // then costs no call.
    JHttpHeaderList& ownHeaders() {
        // Whoever asks for the fields to change them may change the framing.
        framingKept_ = false;
        if (headers_ == nullptr || headers_.use_count() > 1) {
            makeOwnHeaders();
        }
        return *headers_;
    }
    // For ownHeaders: a new list, or a copy of the shared one.
    void makeOwnHeaders();
    // The fields as a copy takes them.
    void copyHeaders(const JHttpResponse& other);
    // The fields as a move takes them, other's left empty.
    void takeHeaders(JHttpResponse& other);
    // The framing as a copy or a move takes it, after the fields.
    void copyFraming(const JHttpResponse& other);
    // The rule above but for the bytes the connection holds; false without a connection.
    bool messageAllowsReuse() const;

    uint32_t status_ = 0;
    // Shared with copies, since the head passes whole from stage to coordinator to stage, and with
    // the later heads the thread reads with the same status line; null while both texts are empty.
    std::shared_ptr<const StatusTexts> statusTexts_;
    // Shared with copies until one of them changes it; null while there are no fields. The last
    // response to let it go leaves its fields to the thread's spares (JHttpHeaderPool).
    std::shared_ptr<JHttpHeaderList> headers_;
    // The changeable getHeaders handed the list out: it stays this response's, never shared, so
    // that a change through it reaches no copy.
    bool headersExposed_ = false;
    // Shared with copies; keeps the connection open until released.
    JSocketPtr connection_;
    // Whether the body after this head was read to its end: one mark for every copy of the head,
    // set by whichever reads the body; null until the response gets a connection.
    std::shared_ptr<bool> bodyRead_;
    bool headResponse_ = false;
    // The request carried "Upgrade", so a 101 hands the connection to the new protocol.
    bool upgradeRequested_ = false;
    // framing_ holds what JHttpBodyFraming::derive answers for this head; false until keepFraming,
    // and again after any change that may alter the answer.
    bool framingKept_ = false;
    JHttpBodyFraming framing_;
};

}  // namespace sockets::jhttp
