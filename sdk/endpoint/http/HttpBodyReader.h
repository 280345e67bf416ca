// The session layer's body reader (comm::http::IHttpBodyReader) over a host's content stream, through
// which a request's stream part is read while it is sent: on the session layer's body thread, one call
// at a time, or on the host's thread through a body reader. Only points at the stream, which the host
// keeps alive (see vantor::http::IHttpContentStream). Each call into the stream passes the host's door
// (HostCalls) of the run the reader was made in, so that the library's stop waits for one under way;
// once the stop shut it, every call answers 2007 "Library stopped before the content stream was read"
// without the stream, also on a thread the stop did not wait for (the upload's retriever) once a later
// start opened another door.
#pragma once

#include <vantor/http/IHttpContentStream.h>

#include "comm/http/IHttpBodyReader.h"
#include "endpoint/sdk/api/HostCalls.h"

namespace endpoint::http {

class HttpBodyReader : public comm::http::IHttpBodyReader {
public:
    explicit HttpBodyReader(vantor::http::IHttpContentStream* stream);

    // The stream's size with 2000 when it has a fixed one; else 0 with 2008.
    QDResult getTotalSize(uint64_t& size) override;
    // Up to maxBytes of the stream in chunk, sized to what was filled. The stream's failure, 2014 at
    // its end included, with "Error occurred"; 2014 too when it answers 2000 with nothing filled, so
    // that such a stream ends rather than being asked for ever. A stream that claims more than maxBytes
    // gets 2011 and its chunk stays empty.
    QDResult getBodyChunk(uint32_t maxBytes, QDMemBlock& chunk) override;
    QDResult rewind() override;

private:
    vantor::http::IHttpContentStream* const stream_;                         // the host's; not owned
    const sdk::api::HostCalls::Door door_ = sdk::api::HostCalls::current();  // of the reader's run
};

}  // namespace endpoint::http
