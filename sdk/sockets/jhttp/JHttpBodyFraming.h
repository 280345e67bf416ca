// How the body after a response head is delimited on its connection (RFC 9112 section 6.3): no
// body, a length, the chunked coding, or the peer's close; and whether the head lets the connection
// stay open after it. Derived from the head once, for the body stages that read the
// body and for the reuse verdict of JHttpResponse, so that both read a head the same way. A plain
// value.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"

namespace sockets::jhttp {

class JHttpResponse;

class JHttpBodyFraming {
public:
    enum class Kind {
        eNone,        // no body, whatever the fields say
        eLength,      // getLength bytes
        eChunked,     // the chunked coding, up to its last chunk and trailers
        eUntilClose,  // everything up to the peer's close
    };

    // The framing of the body that follows the head:
    // - the answer to a HEAD request, and every 1xx, 204 and 304: eNone;
    // - with "Transfer-Encoding": eChunked when its last coding is "chunked" (any case), otherwise
    //   eUntilClose; "Content-Length" is then ignored;
    // - with "Content-Length": eLength; a value JHttpHeaderInterpreter::getContentLength refuses
    //   is handed up (2017), since the peer may have meant another length;
    // - with neither: eLength 0 for a 205, otherwise eUntilClose.
    static QDResult derive(const JHttpResponse& response, JHttpBodyFraming& framing);

    Kind getKind() const { return kind_; }
    // Bytes of an eLength body; 0 for the other kinds.
    uint64_t getLength() const { return length_; }
    // Whether body bytes follow the head: a chunked body, or a length above 0.
    bool hasBody() const { return kind_ == Kind::eChunked || (kind_ == Kind::eLength && length_ != 0); }
    // Whether the connection can go on after the body: not after a body that runs until the close,
    // nor after a head that carries both "Transfer-Encoding" and "Content-Length", which a peer
    // may have framed one way and a party on the way another.
    bool endsBeforeClose() const { return kind_ != Kind::eUntilClose && !bothFields_; }
    // Whether the head's version and "Connection" fields let the connection stay open (RFC 9112
    // section 9.3): "HTTP/1.1" without the token "close", or "HTTP/1.0" with the token "keep-alive"
    // (JHttpHeaderInterpreter::containsHeaderToken), found in the same walk over the fields.
    bool keepsConnection() const { return keepsConnection_; }

private:
    Kind kind_ = Kind::eNone;
    uint64_t length_ = 0;      // bytes; 0 unless eLength
    bool bothFields_ = false;  // the head carries "Transfer-Encoding" and "Content-Length"
    bool keepsConnection_ = false;
};

}  // namespace sockets::jhttp
