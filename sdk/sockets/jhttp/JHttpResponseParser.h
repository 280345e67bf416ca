// Parses the lines of an HTTP/1.x response head into a response: the status line, then header
// lines with folded continuations, up to the empty line that ends the head. Lines come without
// their line end, with their length and a terminating NUL. Points at the response it fills, which must
// outlive it; one scheduler thread.
#pragma once

#include <cstddef>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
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
    // One line after the status line:
    // - empty: the pending field goes to the response; 2014, the head is complete;
    // - holding a carriage return or a NUL: 2017 "Carriage return or NUL byte inside a header line";
    // - starting with white space: continues the pending field's value, joined with one blank
    //   (RFC 9112 section 5.2: a value never holds a line end), the white space on both sides of
    //   the fold dropped; 2017 "Continuation line without a header field" when no field is pending;
    // - otherwise: the pending field goes to the response and this line becomes the pending one.
    //   Its name is the first run of characters other than ':' (leading colons skipped; 2017
    //   "Header line without a name" for colons only); 2017 "Header line without a colon" when no
    //   colon follows, and 2017 "White space in the name of a header line" for a blank or tab
    //   before the colon, since a peer may read either line as another field. Its value starts at
    //   the first character after the colon that is no blank or tab, its end untrimmed.
    // 2000, or a failure to grow a text (2004).
    QDResult parseHeaderLine(const char* line, size_t length);

private:
    // Adds the pending field when it has a name, then empties both texts.
    void flush();
    // Joins a continuation line to the pending value.
    QDResult fold(const char* line);

    JHttpResponse* response_;  // not owned; never null
    QDString pendingName_;     // empty when no field is pending
    QDString pendingValue_;    // folded lines appended after one blank
};

}  // namespace sockets::jhttp
