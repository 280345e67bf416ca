// Parses the lines of an HTTP/1.x response head into a response: the status line, then header
// lines with folded continuations, up to the empty line that ends the head. Lines come without
// their line end, as the text of the length given: nothing after it is read, so a line may be
// parsed where the connection holds it. Points at the response it fills, which must outlive it; one
// scheduler thread.
#pragma once

#include <cstddef>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/JHttpResponse.h"

namespace sockets::jhttp {

class JHttpResponseParser {
public:
    explicit JHttpResponseParser(JHttpResponse* response) : response_(response) {}
    JHttpResponseParser(const JHttpResponseParser&) = delete;
    JHttpResponseParser& operator=(const JHttpResponseParser&) = delete;

    // "HTTP/<digit>.<digit> <status>[ <reason>]": the version at the very start, one blank, a
    // status of exactly three digits, then the end of the line or a blank, the reason being
    // everything after that blank (empty at the end of the line). Sets the response's status line;
    // otherwise the response is untouched and the result 4004 with a line naming what is wrong:
    // "Carriage return or NUL byte inside the HTTP status line" for a bare CR or a NUL (neither is ever data:
    // a peer that reads one as a line end would find a field there, and one that reads past it would find
    // different text), "HTTP version malformed in the status line", "HTTP status code malformed in the status
    // line".
    QDResult parseStatusLine(const char* line, size_t length);
    // One line after the status line. The field a line starts is added to the response at once and
    // stays open to continuation lines until the next field or the end of the head:
    // - empty: the open field is complete; 2014, the head is complete;
    // - holding a carriage return or a NUL: 2017 "Carriage return or NUL byte inside a header line",
    //   and the open field leaves the response (it may have been cut there);
    // - starting with white space: continues the open field's value, joined with one blank
    //   (RFC 9112 section 5.2: a value never holds a line end), the white space on both sides of
    //   the fold dropped; 2017 "Continuation line without a header field" when no field is open;
    // - otherwise: the open field is complete and this line becomes the open one.
    //   Its name is the first run of characters other than ':' (leading colons skipped; 2017
    //   "Header line without a name" for colons only); 2017 "Header line without a colon" when no
    //   colon follows, and 2017 "White space in the name of a header line" for a blank or tab
    //   before the colon, since a peer may read either line as another field. Its value starts at
    //   the first character after the colon that is no blank or tab, its end untrimmed.
    // 2000, or a failure to grow a text (2004).
    QDResult parseHeaderLine(const char* line, size_t length);

private:
    // Joins a continuation line, the text up to end, to the open field's value.
    QDResult fold(const char* line, const char* end);
    // Takes the open field, if any, out of the response.
    void dropOpenField();

    JHttpResponse* response_;  // not owned; never null
    // The response's last field is still open to continuation lines (folded after one blank).
    bool fieldOpen_ = false;
};

}  // namespace sockets::jhttp
