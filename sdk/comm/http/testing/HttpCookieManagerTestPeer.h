// Looks inside a cookie jar for tests and the fuzz target: what its maps hold, against the count it
// keeps.
#pragma once

#include <cstddef>

#include "comm/http/HttpCookieManager.h"
#include "qdrt/threads/QDMutexLock.h"

namespace comm::http {

class HttpCookieManagerTestPeer {
public:
    // Cookies in both maps, counted entry by entry.
    static size_t storedCookies(HttpCookieManager& jar) {
        QDMutexLock lock(jar.mutex_);
        size_t count = 0;
        for (const auto* cookies : {&jar.hostCookies_, &jar.domainCookies_}) {
            for (const auto& paths : *cookies) {
                for (const auto& names : paths.second) {
                    count += names.second.size();
                }
            }
        }
        return count;
    }

    // The count the jar keeps for its limits.
    static size_t recordedCookies(HttpCookieManager& jar) {
        QDMutexLock lock(jar.mutex_);
        return jar.cookieCount_;
    }

    // The largest number of cookies under one domain key, both maps together.
    static size_t largestDomain(HttpCookieManager& jar) {
        QDMutexLock lock(jar.mutex_);
        size_t largest = 0;
        for (const auto* cookies : {&jar.hostCookies_, &jar.domainCookies_}) {
            for (const auto& paths : *cookies) {
                const size_t count = jar.countUnder(paths.first);
                largest = count > largest ? count : largest;
            }
        }
        return largest;
    }

    // Domain and path entries in both maps, empty ones included.
    static size_t entries(HttpCookieManager& jar) {
        QDMutexLock lock(jar.mutex_);
        size_t count = 0;
        for (const auto* cookies : {&jar.hostCookies_, &jar.domainCookies_}) {
            count += cookies->size();
            for (const auto& paths : *cookies) {
                count += paths.second.size();
            }
        }
        return count;
    }
};

}  // namespace comm::http
