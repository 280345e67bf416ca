// Turns the value of one "Set-Cookie" response header into a cookie identity and cookie data for
// HttpCookieManager::setCookie. Made for the request whose response is parsed: its host and the
// default cookie path of its request path (HttpCookieManager::getDefaultPath). A short-lived value
// of one thread; a new parse discards the previous result.
#pragma once

#include "comm/http/HttpCookieClock.h"
#include "comm/http/HttpCookieData.h"
#include "comm/http/HttpCookieId.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http {

class HttpSetCookieParser {
public:
    // The host is lower-cased; Max-Age is counted from the system wall clock.
    HttpSetCookieParser(const QDString& requestHost, const QDString& defaultPath);
    // Max-Age is counted from the given clock (not null).
    HttpSetCookieParser(const QDString& requestHost, const QDString& defaultPath, HttpCookieClockPtr clock);
    virtual ~HttpSetCookieParser();

    // Parses the value of one "Set-Cookie" header: a name=value pair, then attributes separated by
    // ';' up to the first empty one; unknown attributes are ignored. 2008 "Empty Set-Cookie header";
    // 2017 "Malformed Set-Cookie header" (a leading ';'), "Failed to parse Set-Cookie header" (no
    // name), "Invalid name/value pair in cookie" (no '='), "Invalid Domain" (an empty Domain);
    // 2006 "Domain does not contain the request host", "Can't set cookie for a public domain". A
    // Domain that is a public suffix and equal to the request host leaves the cookie host-only.
    // After a failure the result is partly filled and must not be stored.
    QDResult parse(const QDString& headerValue);

    // The result of the last successful parse.
    const HttpCookieId& getCookieId() const { return id_; }
    const HttpCookieData& getCookieData() const { return data_; }

private:
    // Reads the next item from cursor_ into name and value; false when no pair is left (the end,
    // only ';' left, or an empty name). hasEquals says whether the item held '='.
    QDResult nextPair(const QDString& text, QDString& name, QDString& value, bool& hasEquals, bool& found);
    QDResult applyAttribute(const QDString& name, const QDString& value);
    QDResult applyDomain(const QDString& value);

    QDString requestHost_;      // lower-cased
    QDString defaultPath_;      // used when no Path attribute is usable
    HttpCookieClockPtr clock_;  // shared, never null
    HttpCookieId id_;           // of the last parse
    HttpCookieData data_;       // of the last parse
    size_t cursor_ = 0;         // byte index into the header value being parsed
    bool maxAgeSeen_ = false;   // a valid Max-Age was read: Expires no longer counts
};

}  // namespace comm::http
