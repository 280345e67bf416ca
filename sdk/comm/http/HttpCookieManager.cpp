/*
 * Stores cookies in two maps, each keyed domain → path → name → data: hostCookies_ for host-only
 * cookies and domainCookies_ for domain cookies, both guarded by one mutex. setCookie checks the
 * cookie, then replaces, deletes or inserts it. After an insert it enforces a per-domain cap and a
 * total cap, evicting expired cookies first and then the oldest. getCookies builds a Cookie header
 * for a host and path and drops expired entries it passes. cookieCount_ counts both maps together,
 * and each erase lowers it.
 */
#include "comm/http/HttpCookieManager.h"

#include <utility>

#include "comm/http/PublicSuffixList.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::http {

namespace {

bool isExpired(const HttpCookieData& data, uint64_t now) {
    // A cookie whose expiryTime equals now is still live. Session cookies never expire here.
    return !data.session && data.expiryTime < now;
}

// Control characters would split or forge header lines; ';' and a '=' in the name would forge
// further pairs in the "Cookie" header.
bool isInvalidCookieText(const QDString& text, bool isName) {
    for (const char* p = text.c_str(); *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // Tab (0x09) counts as a control character and is rejected as well.
        if (c < 0x20 || c == 0x7F || c == ';' || (isName && c == '=')) {
            return true;
        }
    }
    return false;
}

bool isOlder(const HttpCookieData& a, const HttpCookieData& b) {
    // Creation time is compared first, and the sequence breaks ties. Example: two cookies made in
    // second 100 with sequences 7 and 9 — the one with 7 is older.
    return a.creationTime != b.creationTime ? a.creationTime < b.creationTime
                                            : a.creationSequence < b.creationSequence;
}

QDResult appendPair(const QDString& name, const QDString& value, QDString& header) {
    // A header passed in non-empty is extended, and "; " comes before its first new pair.
    if (header.getLength() != 0) {
        QD_RETURN_IF_ERROR(header.append("; "));
    }
    QD_RETURN_IF_ERROR(header.append(name));
    QD_RETURN_IF_ERROR(header.append("="));
    QD_RETURN_IF_ERROR(header.append(value));
    return QDError::eNoError;
}

}  // namespace

// The default clock is the shared system wall clock.
HttpCookieManager::HttpCookieManager() : HttpCookieManager(HttpCookieClock::system()) {}

HttpCookieManager::HttpCookieManager(HttpCookieClockPtr clock) : clock_(std::move(clock)) {}

HttpCookieManager::~HttpCookieManager() = default;

QDResult HttpCookieManager::setCookie(const HttpCookieId& id, const HttpCookieData& data, bool fromHttp) {
    if (!fromHttp && data.httpOnly) {
        return QDResult(QDError::eNoAccess, "Can't set HttpOnly cookie from non-HTTP source", QD_LOCATION);
    }
    if (isInvalidCookieText(id.name, true) || isInvalidCookieText(data.value, false)) {
        return QDResult(QDError::eBadFormat, "Invalid character in cookie name or value", QD_LOCATION);
    }
    // Name and value lengths count together, so a 10-byte name leaves kMaxCookieBytes - 10 bytes
    // for the value.
    if (id.name.getLength() + data.value.getLength() > kMaxCookieBytes) {
        return QDResult(QDError::eTooLong, "Cookie larger than 4096 bytes", QD_LOCATION);
    }
    const uint64_t now = clock_->nowSeconds();
    const bool expired = isExpired(data, now);
    QDString domain(id.domain);
    // getCookies lowers the host too, so domain matching ignores case. Path and name do not.
    QD_RETURN_IF_ERROR(domain.toLower());
    // A host-only cookie goes back to its own host alone, whatever that host is.
    if (!id.hostOnly && isPublicSuffix(domain)) {
        return QDResult(QDError::eNoAccess, "Can't set cookie for a public domain", QD_LOCATION);
    }

    QDMutexLock lock(mutex_);
    // A host-only cookie and a domain cookie with the same domain, path and name are stored as
    // separate entries.
    DomainMap& cookies = id.hostOnly ? hostCookies_ : domainCookies_;
    const auto paths = cookies.find(domain);
    if (paths != cookies.end()) {
        const auto names = paths->second.find(id.path);
        if (names != paths->second.end()) {
            const auto stored = names->second.find(id.name);
            if (stored != names->second.end()) {
                // A non-HTTP caller can neither replace nor delete an HttpOnly cookie.
                if (!fromHttp && stored->second.httpOnly) {
                    return QDResult(QDError::eNoAccess, "Can't replace HttpOnly cookie from non-HTTP source",
                                    QD_LOCATION);
                }
                if (expired) {
                    // How a server deletes a cookie.
                    names->second.erase(stored);
                    --cookieCount_;
                } else {
                    HttpCookieData replacement = data;
                    // The original creation stamp is kept, so refreshing a cookie does not protect
                    // it from eviction as the youngest.
                    replacement.creationTime = stored->second.creationTime;
                    replacement.creationSequence = stored->second.creationSequence;
                    stored->second = std::move(replacement);
                }
                // The count is unchanged here, so no limits need enforcing.
                return QDError::eNoError;
            }
        }
    }
    // An already-expired cookie with no stored match is dropped without creating any map entries.
    if (expired) {
        return QDError::eNoError;
    }
    HttpCookieData added = data;
    added.creationTime = now;
    // The sequence runs across the whole jar, so stamps stay unique even within one second.
    added.creationSequence = nextSequence_++;
    cookies[domain][id.path].emplace(id.name, std::move(added));
    ++cookieCount_;
    // The cookie is inserted first and the caps are checked afterwards; eviction may remove other
    // cookies.
    enforceLimits(domain, now);
    return QDError::eNoError;
}

QDResult HttpCookieManager::getCookies(const QDString& host, const QDString& path, bool fromHttp, bool secure,
                                       QDString& header) {
    QDMutexLock lock(mutex_);
    QDString lowerHost(host);
    QD_RETURN_IF_ERROR(lowerHost.toLower());
    const uint64_t now = clock_->nowSeconds();

    auto appendDomain = [&](PathMap& paths) -> QDResult {
        for (auto& [cookiePath, names] : paths) {
            if (!pathMatches(cookiePath, path)) {
                continue;
            }
            // Expired cookies are erased from the store as they are passed, but only under
            // matching paths.
            removeExpired(names, now);
            for (const auto& [name, data] : names) {
                // HttpOnly cookies are withheld from non-HTTP callers, and Secure cookies from
                // insecure requests.
                if ((data.httpOnly && !fromHttp) || (data.secure && !secure)) {
                    continue;
                }
                QD_RETURN_IF_ERROR(appendPair(name, data.value, header));
            }
        }
        return QDError::eNoError;
    };

    // Host-only cookies for this exact host come first, then matching domain cookies in map order.
    const auto own = hostCookies_.find(lowerHost);
    if (own != hostCookies_.end()) {
        QD_RETURN_IF_ERROR(appendDomain(own->second));
    }
    for (auto& [domain, paths] : domainCookies_) {
        if (domainMatches(domain, lowerHost)) {
            QD_RETURN_IF_ERROR(appendDomain(paths));
        }
    }
    return QDError::eNoError;
}

void HttpCookieManager::removeExpiredCookies() {
    QDMutexLock lock(mutex_);
    removeExpiredUnder(nullptr, clock_->nowSeconds());
}

QDString HttpCookieManager::getDefaultPath(const QDString& uriPath) {
    // Any path not starting with '/', such as a relative one, gets "/".
    if (uriPath.charAt(0) != '/') {
        return QDString("/");
    }
    // Request texts keep their fragment, and a '/' inside it must not count.
    const size_t end = uriPath.findFirstOf("?#");
    const QDString bare = end == QDString::npos ? uriPath : uriPath.left(end);
    const size_t lastSlash = bare.findLastOf("/");
    // Example: "/a/b/c?x=/y" is cut to "/a/b/c", whose last '/' is at 4, giving "/a/b". For "/a"
    // the last '/' is at 0, giving "/".
    return lastSlash == 0 ? QDString("/") : bare.left(lastSlash);
}

bool HttpCookieManager::isPublicSuffix(const QDString& domain) {
    return PublicSuffixList::isPublicSuffix(domain.c_str());
}

bool HttpCookieManager::domainMatches(const QDString& domain, const QDString& host) {
    if (domain == host) {
        return true;
    }
    // Addresses sharing trailing octets are unrelated hosts.
    if (PublicSuffixList::isIpAddress(host.c_str())) {
        return false;
    }
    const size_t hostLength = host.getLength();
    const size_t domainLength = domain.getLength();
    return hostLength > domainLength && host.endsWith(domain) == QDStatus::eYes &&
           host.charAt(hostLength - domainLength - 1) == '.';
}

bool HttpCookieManager::pathMatches(const QDString& cookiePath, const QDString& requestPath) {
    if (cookiePath == requestPath) {
        return true;
    }
    const size_t cookieLength = cookiePath.getLength();
    if (requestPath.getLength() <= cookieLength || requestPath.startsWith(cookiePath) != QDStatus::eYes) {
        return false;
    }
    // Example: "/docs" matches "/docs/a" but not "/docsx". "/" matches every longer path starting
    // with '/'.
    return cookiePath == "/" || requestPath.charAt(cookieLength) == '/';
}

void HttpCookieManager::removeExpired(NameMap& names, uint64_t now) {
    // erase returns the next iterator, so the loop advances only when it keeps an entry.
    for (auto it = names.begin(); it != names.end();) {
        if (isExpired(it->second, now)) {
            it = names.erase(it);
            --cookieCount_;
        } else {
            ++it;
        }
    }
}

void HttpCookieManager::removeExpiredUnder(const QDString* domain, uint64_t now) {
    // A null domain means every domain. Otherwise only the entry whose key equals *domain is
    // touched.
    for (DomainMap* cookies : {&hostCookies_, &domainCookies_}) {
        for (auto paths = cookies->begin(); paths != cookies->end();) {
            if (domain != nullptr && paths->first != *domain) {
                ++paths;
                continue;
            }
            for (auto names = paths->second.begin(); names != paths->second.end();) {
                removeExpired(names->second, now);
                // Path maps emptied by the removal are pruned, and so are domain entries once they
                // are empty.
                names = names->second.empty() ? paths->second.erase(names) : std::next(names);
            }
            paths = paths->second.empty() ? cookies->erase(paths) : std::next(paths);
        }
    }
}

// Counts only entries keyed exactly by domain, in both maps; subdomains' cookies are not included.
size_t HttpCookieManager::countUnder(const QDString& domain) const {
    size_t count = 0;
    for (const DomainMap* cookies : {&hostCookies_, &domainCookies_}) {
        const auto paths = cookies->find(domain);
        if (paths == cookies->end()) {
            continue;
        }
        for (const auto& entry : paths->second) {
            count += entry.second.size();
        }
    }
    return count;
}

void HttpCookieManager::removeOldestUnder(const QDString* domain) {
    // The scan erases nothing, so these remembered iterators stay valid until the erase below.
    DomainMap* oldestMap = nullptr;
    DomainMap::iterator oldestPaths;
    PathMap::iterator oldestNames;
    NameMap::iterator oldest;
    for (DomainMap* cookies : {&hostCookies_, &domainCookies_}) {
        for (auto paths = cookies->begin(); paths != cookies->end(); ++paths) {
            if (domain != nullptr && paths->first != *domain) {
                continue;
            }
            for (auto names = paths->second.begin(); names != paths->second.end(); ++names) {
                for (auto it = names->second.begin(); it != names->second.end(); ++it) {
                    // The first cookie found seeds the search, and only a strictly older one
                    // replaces it, so on an exact tie the first found is evicted.
                    if (oldestMap == nullptr || isOlder(it->second, oldest->second)) {
                        oldestMap = cookies;
                        oldestPaths = paths;
                        oldestNames = names;
                        oldest = it;
                    }
                }
            }
        }
    }
    if (oldestMap == nullptr) {
        return;
    }
    oldestNames->second.erase(oldest);
    --cookieCount_;
    // Removing the last cookie under a path prunes that path, and an emptied domain is pruned
    // after it.
    if (oldestNames->second.empty()) {
        oldestPaths->second.erase(oldestNames);
    }
    if (oldestPaths->second.empty()) {
        oldestMap->erase(oldestPaths);
    }
}

void HttpCookieManager::enforceLimits(const QDString& domain, uint64_t now) {
    // The cap for the new cookie's domain is enforced first, then the total cap. Each round
    // removes expired cookies before evicting any live ones.
    if (countUnder(domain) > kMaxCookiesPerDomain) {
        removeExpiredUnder(&domain, now);
        // Each pass removes one cookie while the count is above the cap, so the loop ends.
        while (countUnder(domain) > kMaxCookiesPerDomain) {
            removeOldestUnder(&domain);
        }
    }
    if (cookieCount_ > kMaxCookies) {
        removeExpiredUnder(nullptr, now);
        while (cookieCount_ > kMaxCookies) {
            removeOldestUnder(nullptr);
        }
    }
}

}  // namespace comm::http
