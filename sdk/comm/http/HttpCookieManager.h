// The cookie jar of one HTTP session: stores the cookies that servers set and composes the value
// of the "Cookie" request header for a host and path. In memory only; nothing is persisted.
// Host-only cookies (no usable Domain attribute) and domain cookies live in two maps, each keyed
// by domain, then path, then name, all in byte order; a host-only and a domain cookie with the
// same domain, path and name are two cookies.
//
// Refuses domain cookies for public suffixes (PublicSuffixList), keeps HttpOnly cookies from
// non-HTTP callers and Secure cookies from insecure requests. Bounded against peers: at most
// kMaxCookieBytes of name and value per cookie, kMaxCookiesPerDomain per domain and kMaxCookies in
// all; storing beyond a count evicts the expired cookies first, then the oldest by creation.
//
// Owned by its session through a shared pointer; reads the wall clock through the clock it is
// given, which it shares. Any thread: every operation holds the jar's mutex for its whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "comm/http/HttpCookieClock.h"
#include "comm/http/HttpCookieData.h"
#include "comm/http/HttpCookieId.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDThreadMutex.h"

namespace comm::http {

class HttpCookieManagerTestPeer;

class HttpCookieManager {
public:
    // Name plus value of one cookie: 4096 bytes.
    static constexpr size_t kMaxCookieBytes = 4096;
    // Cookies stored under one domain key, host-only and domain cookies together: 50.
    static constexpr size_t kMaxCookiesPerDomain = 50;
    // Cookies in the whole jar: 3000.
    static constexpr size_t kMaxCookies = 3000;

    // Strcmp order of the keys at every level.
    struct ByteOrder {
        bool operator()(const QDString& a, const QDString& b) const { return a.compare(b.c_str()) < 0; }
    };
    using NameMap = std::map<QDString, HttpCookieData, ByteOrder>;
    using PathMap = std::map<QDString, NameMap, ByteOrder>;
    using DomainMap = std::map<QDString, PathMap, ByteOrder>;

    // Empty, on the system wall clock.
    HttpCookieManager();
    // Empty, reading the given clock (not null).
    explicit HttpCookieManager(HttpCookieClockPtr clock);
    virtual ~HttpCookieManager();
    HttpCookieManager(const HttpCookieManager&) = delete;
    HttpCookieManager& operator=(const HttpCookieManager&) = delete;

    // Stores, replaces or (given an expired cookie) deletes one cookie; fromHttp when it comes from
    // an HTTP response. 2006 "Can't set HttpOnly cookie from non-HTTP source", 2006 "Can't replace
    // HttpOnly cookie from non-HTTP source", 2006 "Can't set cookie for a public domain" (domain
    // cookies only), 2017 "Invalid character in cookie name or value" (a control character, or ';'
    // in either, or '=' in the name), 2033 "Cookie larger than 4096 bytes". A failure leaves the
    // jar as it was. A replaced cookie keeps its creation; a new one may evict others (see above).
    QDResult setCookie(const HttpCookieId& id, const HttpCookieData& data, bool fromHttp);

    // Appends "name=value" for every cookie that applies to a request for host and path to
    // header, "; " before each pair when header is not empty: host-only cookies of the host, then
    // domain cookies by ascending domain, each by ascending path and name. HttpOnly cookies only
    // with fromHttp, Secure ones only with secure. Removes the expired cookies it meets.
    QDResult getCookies(const QDString& host, const QDString& path, bool fromHttp, bool secure,
                        QDString& header);

    // Removes every expired cookie, then every path and domain entry left empty.
    void removeExpiredCookies();

    // The default cookie path of a request path: "/" for an empty path or one not starting with
    // '/'; otherwise, the query and fragment cut, everything before the last '/' ("/" when that is
    // the first character).
    static QDString getDefaultPath(const QDString& uriPath);
    // Whether a cookie may not be set for domain (PublicSuffixList::isPublicSuffix).
    static bool isPublicSuffix(const QDString& domain);
    // Equal texts, or a host that ends with "." and the domain; never a suffix of an IP address.
    static bool domainMatches(const QDString& domain, const QDString& host);
    // Equal texts, or a request path that begins with the cookie path and either the cookie path
    // is "/" or the request path has '/' just after it.
    static bool pathMatches(const QDString& cookiePath, const QDString& requestPath);

private:
    friend class HttpCookieManagerTestPeer;

    // Removes the expired cookies of one path entry.
    void removeExpired(NameMap& names, uint64_t now);
    // Removes the expired cookies of one domain key (all keys when null), dropping empty entries.
    void removeExpiredUnder(const QDString* domain, uint64_t now);
    // Cookies under one domain key, in both maps.
    size_t countUnder(const QDString& domain) const;
    // Removes the cookie with the oldest creation under one domain key (all keys when null).
    void removeOldestUnder(const QDString* domain);
    // Brings the jar back within its counts after a cookie was added under domain.
    void enforceLimits(const QDString& domain, uint64_t now);

    QDThreadMutex mutex_;        // guards everything below
    HttpCookieClockPtr clock_;   // shared, never null
    DomainMap domainCookies_;    // cookies whose hostOnly is false
    DomainMap hostCookies_;      // cookies whose hostOnly is true, keyed by their exact host
    size_t cookieCount_ = 0;     // cookies in both maps
    uint64_t nextSequence_ = 1;  // creation counter of the next new cookie
};

using HttpCookieManagerPtr = std::shared_ptr<HttpCookieManager>;

}  // namespace comm::http
