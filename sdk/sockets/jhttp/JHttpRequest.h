// One HTTP/1.x request as the caller fills it and the engine sends it: method, request target,
// protocol version, header fields and an optional body source. A plain value: copies share the
// body source; a move hands the header fields and the body source over and leaves both empty in
// the source. Used on one scheduler thread at a time.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpHeaderList.h"
#include "sockets/jscheduler/IAsyncSourceReader.h"
#include "sockets/jscheduler/JAsyncBlockReader.h"

class QDMemBlock;

namespace sockets::jhttp {

class JHttpRequest {
public:
    using IAsyncSourceReaderPtr = jscheduler::IAsyncSourceReaderPtr;

    // Empty texts, no fields, no body.
    JHttpRequest() = default;
    JHttpRequest(const JHttpRequest& other) = default;
    JHttpRequest& operator=(const JHttpRequest& other) = default;
    JHttpRequest(JHttpRequest&& other);
    JHttpRequest& operator=(JHttpRequest&& other);
    ~JHttpRequest() = default;

    // A null text sets the empty text. The setters copy into the text's own room, without a
    // temporary string, and leave a text that holds the value already as it is: a request is set
    // up again for every exchange, mostly with the values it had.
    void setMethod(const char* method) { setText(method_, method); }
    const QDString& getMethod() const { return method_; }
    // The request target, written into the request line as it is: a path with its query, or an
    // absolute address when the request goes to a proxy.
    void setUri(const char* uri) { setText(uri_, uri); }
    const QDString& getUri() const { return uri_; }
    // Empty until a policy sets it.
    void setVersion(const char* version) { setText(version_, version); }
    const QDString& getVersion() const { return version_; }

    // Wrap the list in a JHttpHeaderInterpreter or JHttpHeaderEditor.
    JHttpHeaderList& getHeaders() { return headers_; }
    const JHttpHeaderList& getHeaders() const { return headers_; }

    // None means the request has no body.
    void setBodyReader(const IAsyncSourceReaderPtr& reader) { bodyReader_ = reader; }
    IAsyncSourceReaderPtr getBodyReader() const { return bodyReader_; }

    // Completes the framing fields and gives the byte source of the whole request: the head, then
    // the body as it is, or chunked when its size is open; the head alone for a body that is a
    // composite of no readers, framed as a body of 0 bytes. The framing step changes the request in
    // place: "Content-Length" with the body's size (a body of unknown size gets "Transfer-Encoding"
    // "chunked" instead), "Content-Length" "0" for a "POST", "PUT" or "PATCH" without body, and a
    // "GET" that carries a body becomes "POST". The head's checks of writeHead apply (2005). head is
    // the head's reader: made when empty or held by anybody else, otherwise written again in place,
    // so that a caller that keeps it from request to request allocates nothing for the head.
    QDResult createStream(std::shared_ptr<jscheduler::JAsyncBlockReader>& head,
                          IAsyncSourceReaderPtr& stream);

private:
    friend class JHttpRequestTestPeer;

    static void setText(QDString& text, const char* value) {
        const char* const wanted = value != nullptr ? value : "";
        if (std::strcmp(text.c_str(), wanted) != 0) {
            text = wanted;
        }
    }

    // The request head in wire form: method, blank, target, blank, version, CR LF, the fields,
    // CR LF. 2005 when the method, target or version holds a line break ("Line break in the HTTP
    // request line"), the method is no token ("Invalid HTTP method"), the target holds a blank or a
    // control byte ("Invalid HTTP request target"), a field name is no token ("Invalid HTTP header
    // name"), or a field value holds a line break: such a text would end its part of the head
    // early and smuggle a field or a second request onto the connection. Tokens are RFC 9110's:
    // letters, digits and "!#$%&'*+-.^_`|~". The block is written from its start and takes the
    // head's size, whatever it held before. A failed write is handed up.
    QDResult writeHead(QDMemBlock& head) const;
    // The number of bytes writeHead writes.
    size_t headSize() const;

    QDString method_;
    QDString uri_;
    QDString version_;
    JHttpHeaderList headers_;
    // Shared with copies of the request; empty for a request without body.
    IAsyncSourceReaderPtr bodyReader_;
};

}  // namespace sockets::jhttp
