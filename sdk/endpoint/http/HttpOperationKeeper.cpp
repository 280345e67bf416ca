/*
 * keep parks a runner under the mutex until end hands it back and empties it; a keep after end
 * parks nothing.
 */
#include "endpoint/http/HttpOperationKeeper.h"

#include <utility>

namespace endpoint::http {

void HttpOperationKeeper::keep(std::shared_ptr<void> runner) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!ended_) {
        runner_ = std::move(runner);
    }
}

std::shared_ptr<void> HttpOperationKeeper::end() {
    std::lock_guard<std::mutex> guard(mutex_);
    ended_ = true;
    return std::move(runner_);
}

}  // namespace endpoint::http
