/*
 * Parses one Set-Cookie header value into a cookie identity and cookie data that the parser keeps
 * until the next parse. parse resets the result and the cursor, then pulls ';'-separated items one
 * at a time through nextPair, which moves cursor_ forward. The first item must be name=value. Each
 * later item has its name lower-cased and goes to applyAttribute, which sets expiry, path and
 * flags and hands Domain to applyDomain. Host-only domain and default path are filled in only
 * after every attribute has been read.
 */
#include "comm/http/HttpSetCookieParser.h"

#include <cstdint>
#include <ctime>
#include <utility>

#include "comm/http/HttpCookieManager.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/time/QDTime.h"

namespace comm::http {

HttpSetCookieParser::HttpSetCookieParser(const QDString& requestHost, const QDString& defaultPath)
    : HttpSetCookieParser(requestHost, defaultPath, HttpCookieClock::system()) {}

// The host is lower-cased once here, so that applyDomain can compare it directly with a
// lower-cased Domain value.
HttpSetCookieParser::HttpSetCookieParser(const QDString& requestHost, const QDString& defaultPath,
                                         HttpCookieClockPtr clock)
    : requestHost_(requestHost), defaultPath_(defaultPath), clock_(std::move(clock)) {
    // Lower-casing in place allocates nothing and cannot fail.
    static_cast<void>(requestHost_.toLower());
}

HttpSetCookieParser::~HttpSetCookieParser() = default;

QDResult HttpSetCookieParser::parse(const QDString& headerValue) {
    // Every part of the result and the cursor is reset, so one parser can be reused for many
    // headers. Without this, a Domain, Secure or Max-Age from an earlier cookie would carry over
    // to the next one.
    id_ = HttpCookieId();
    data_ = HttpCookieData();
    cursor_ = 0;
    maxAgeSeen_ = false;
    if (headerValue.getLength() == 0) {
        return QDResult(QDError::eNotFound, "Empty Set-Cookie header", QD_LOCATION);
    }
    // This is checked before nextPair, because nextPair skips leading ';' and would otherwise take
    // the next item as the cookie's name. " ; a=b" is not caught here; its blank first item fails
    // below as having no name.
    if (headerValue.charAt(0) == ';') {
        return QDResult(QDError::eBadFormat, "Malformed Set-Cookie header", QD_LOCATION);
    }

    QDString name;
    QDString value;
    bool hasEquals = false;
    bool found = false;
    QD_RETURN_IF_ERROR(nextPair(headerValue, name, value, hasEquals, found));
    if (!found) {
        return QDResult(QDError::eBadFormat, "Failed to parse Set-Cookie header", QD_LOCATION);
    }
    // An item without '=', such as "ab", yields a name but no value. That is refused for the
    // cookie pair, while it is normal for flag attributes such as Secure.
    if (!hasEquals) {
        return QDResult(QDError::eBadFormat, "Invalid name/value pair in cookie", QD_LOCATION);
    }
    id_.name = name;
    data_.value = value;

    for (;;) {
        QD_RETURN_IF_ERROR(nextPair(headerValue, name, value, hasEquals, found));
        if (!found) {
            break;
        }
        // Attribute names match without regard to case, so "SECURE" becomes "secure". Values keep
        // their case.
        QD_RETURN_IF_ERROR(name.toLower());
        QD_RETURN_IF_ERROR(applyAttribute(name, value));
    }
    // This is resolved after the loop, since a later Domain attribute can clear hostOnly. A
    // public-suffix Domain equal to the host leaves the domain empty, and it is refilled here.
    if (id_.hostOnly) {
        id_.domain = requestHost_;
    }
    if (id_.path.getLength() == 0) {
        id_.path = defaultPath_;
    }
    return QDError::eNoError;
}

// Only the first '=' splits an item, so "a=b=c" gives name "a" and value "b=c". cursor_ is left on
// the ';' that ends the item, and the next call skips past it.
QDResult HttpSetCookieParser::nextPair(const QDString& text, QDString& name, QDString& value, bool& hasEquals,
                                       bool& found) {
    name.setEmpty();
    value.setEmpty();
    hasEquals = false;
    found = false;
    const size_t length = text.getLength();
    // The guard stops findFirstNotOf from being asked to start past the end. A remainder made only
    // of ';' counts as finished.
    const size_t start = cursor_ < length ? text.findFirstNotOf(";", cursor_) : QDString::npos;
    if (start == QDString::npos) {
        cursor_ = length;
        return QDError::eNoError;
    }
    size_t end = text.find(";", start);
    if (end == QDString::npos) {
        end = length;
    }
    cursor_ = end;
    const QDString item = text.substr(start, end - start);
    const size_t equals = item.find("=");
    if (equals == QDString::npos) {
        name = item;
    } else {
        hasEquals = true;
        name = item.left(equals);
        value = item.substr(equals + 1, QDString::npos);
    }
    QD_RETURN_IF_ERROR(name.trim());
    QD_RETURN_IF_ERROR(value.trim());
    found = name.getLength() != 0;
    return QDError::eNoError;
}

// Flag attributes count by name alone, so "HttpOnly=no" still sets httpOnly. Unreadable Expires or
// Max-Age values are dropped without error, which leaves a bad Domain as the only way an attribute
// fails the parse.
QDResult HttpSetCookieParser::applyAttribute(const QDString& name, const QDString& value) {
    if (name == "expires") {
        time_t seconds = 0;
        // Expires is skipped once a valid Max-Age has been read, and a Max-Age read later
        // overwrites expiryTime, so Max-Age wins in either order. A date at or before the epoch
        // gives expiry 0.
        if (value.getLength() != 0 && !QDTime::parseHttpDate(value, seconds)._isQDResultError() &&
            !maxAgeSeen_) {
            data_.expiryTime = seconds > 0 ? static_cast<uint64_t>(seconds) : 0;
            data_.session = false;
        }
    } else if (name == "max-age") {
        uint64_t delta = 0;
        // Only plain decimal digits pass this check, so "-1", "+1" and "1x" leave the cookie
        // unchanged.
        if (value.getLength() != 0 && value.findFirstNotOf("0123456789") == QDString::npos &&
            !value.toUInt64(delta, 10)._isQDResultError()) {
            // With now at 1000, Max-Age=60 gives expiry 1060. Max-Age=0 gives expiry now and still
            // marks the cookie as not a session cookie.
            const uint64_t now = clock_->nowSeconds();
            // Saturates at the end of time rather than wrapping into the past.
            data_.expiryTime = delta > UINT64_MAX - now ? UINT64_MAX : now + delta;
            data_.session = false;
            maxAgeSeen_ = true;
        }
    } else if (name == "domain") {
        QD_RETURN_IF_ERROR(applyDomain(value));
    } else if (name == "path") {
        // A value that does not begin with '/', such as "docs", leaves the path unset, so parse
        // uses the default path.
        if (value.charAt(0) == '/') {
            id_.path = value;
        }
    } else if (name == "secure") {
        data_.secure = true;
    } else if (name == "httponly") {
        data_.httpOnly = true;
    }
    return QDError::eNoError;
}

QDResult HttpSetCookieParser::applyDomain(const QDString& value) {
    if (value.getLength() == 0) {
        return QDResult(QDError::eBadFormat, "Invalid Domain", QD_LOCATION);
    }
    // Exactly one leading dot is dropped, and the result is lower-cased, so ".Site.test" becomes
    // "site.test" before matching.
    QDString domain = value.charAt(0) == '.' ? value.substr(1, QDString::npos) : value;
    QD_RETURN_IF_ERROR(domain.toLower());
    // Domain must contain the request host. For host "app.site.test", Domain "x.app.site.test" is
    // refused.
    if (!HttpCookieManager::domainMatches(domain, requestHost_)) {
        return QDResult(QDError::eNoAccess, "Domain does not contain the request host", QD_LOCATION);
    }
    if (HttpCookieManager::isPublicSuffix(domain)) {
        if (domain != requestHost_) {
            return QDResult(QDError::eNoAccess, "Can't set cookie for a public domain", QD_LOCATION);
        }
        // The host itself is a public suffix (a single label, or a listed name): the cookie may
        // still go back to exactly this host.
        id_.domain.setEmpty();
        id_.hostOnly = true;
        return QDError::eNoError;
    }
    // hostOnly is set false so that parse keeps this domain instead of replacing it with the
    // request host.
    id_.domain = domain;
    id_.hostOnly = false;
    return QDError::eNoError;
}

}  // namespace comm::http
