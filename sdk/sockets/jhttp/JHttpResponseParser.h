// Parses the lines of an HTTP/1.x response head into a response: the status line, then header
// lines with folded continuations, up to the empty line that ends the head. Lines come without
// their line end, as C strings. Points at the response it fills, which must outlive it; one
// scheduler thread.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpResponse.h"

namespace sockets::jhttp {

class JHttpResponseParser {
public:
    explicit JHttpResponseParser(JHttpResponse* response) : response_(response) {}
    JHttpResponseParser(const JHttpResponseParser&) = delete;
    JHttpResponseParser& operator=(const JHttpResponseParser&) = delete;

    // "<version> <status> <reason>": tokens separated by blanks (leading blanks skipped); the
    // status is a decimal number (leading white space and a sign accepted, at least one digit,
    // whatever follows ignored), the reason everything after the one character that follows the
    // status token. Sets the response's status line; false, the response untouched, when the
    // version or status token is missing or the status has no digit.
    bool parseStatusLine(const char* line);
    // One line after the status line:
    // - empty: the pending field goes to the response; 2014, the head is complete;
    // - starting with white space: continues the pending field's value after CR LF, the line whole;
    //   2017 when no field is pending;
    // - otherwise: the pending field goes to the response and this line becomes the pending one.
    //   Its name is the first run of characters other than ':' (leading colons skipped; 2017 for
    //   colons only), neither trimmed; its value starts at the first character after the colon
    //   that is no blank or tab (empty without colon), its end untrimmed.
    // 2000, or a failure to grow a text (2004).
    QDResult parseHeaderLine(const char* line);

private:
    // Adds the pending field when it has a name, then empties both texts.
    void flush();

    JHttpResponse* response_;  // not owned; never null
    QDString pendingName_;     // empty when no field is pending
    QDString pendingValue_;    // folded lines appended after CR LF
};

}  // namespace sockets::jhttp
