/*
 * Parks one request behind a mutex. It also keeps an end flag, so a keep that arrives after end
 * drops its request instead of holding it for good.
 */
#include "endpoint/http/HttpRequestKeeper.h"

#include <utility>

namespace endpoint::http {

void HttpRequestKeeper::keep(std::shared_ptr<void> request) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!ended_) {
        request_ = std::move(request);
    }
}

std::shared_ptr<void> HttpRequestKeeper::end() {
    std::lock_guard<std::mutex> guard(mutex_);
    ended_ = true;
    return std::move(request_);
}

}  // namespace endpoint::http
