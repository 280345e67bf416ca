/*
 * Implements the single outcome an accepted operation owes its host. stop, refuse and the
 * protected tellOutcome/failOnce race on ended_ under mutex_, and whichever sets it first decides
 * what the host hears. A parked runner is moved out under the lock but released only when the
 * caller's local goes, after the host was told.
 */
#include "endpoint/sdk/api/AcceptedOperation.h"

#include <string>
#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace endpoint::sdk::api {

void AcceptedOperation::keep(std::shared_ptr<void> runner) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Once an outcome was taken, a new runner is not parked: nothing would ever release it, so it
    // goes when this call returns.
    if (!ended_) {
        runner_ = std::move(runner);
    }
}

void AcceptedOperation::withdraw() {
    std::lock_guard<std::mutex> guard(mutex_);
    withdrawn_ = true;
}

void AcceptedOperation::stop() {
    // Declared outside the locked block so the runner moved out below lives until the function
    // ends, after tellFailure has told the host.
    std::shared_ptr<void> kept;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // A withdrawn operation leaves ended_ unset, so an outcome the operation hands over later
        // can still take it and reach the host.
        if (ended_ || withdrawn_) {
            return;
        }
        ended_ = true;
        kept = std::move(runner_);
    }
    const std::string text = "Library stopped before the " + std::string(what_) + " ended";
    // The failure's result is dropped: stop has no caller to hand it to.
    static_cast<void>(tellFailure(QDResult(QDError::eNotInitialized, text.c_str(), QD_LOCATION)));
}

bool AcceptedOperation::refuse() {
    // Nothing was kept: the operation never ran.
    std::shared_ptr<void> kept;
    return takeOutcome(kept);
}

bool AcceptedOperation::takeOutcome(std::shared_ptr<void>& kept) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (ended_) {
        return false;
    }
    ended_ = true;
    kept = std::move(runner_);
    return true;
}

QDResult AcceptedOperation::failOnce(const QDResult& failure) {
    return tellOutcome([&] { return tellFailure(failure); });
}

}  // namespace endpoint::sdk::api
