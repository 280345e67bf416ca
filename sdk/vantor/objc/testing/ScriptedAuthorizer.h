// Test helper: a public authoriser (vantor::auth::IHttpAuthorizer) that accepts every token request and
// revocation (or refuses it, when told to), answering it at once (a token failure, a revocation) when
// told to, or else keeping the consumer or handler, per calling thread, for the test to answer later on any
// thread; and that records the update listeners added. Test code only; any thread.
#pragma once

#include <vantor/auth/IHttpAuthorizer.h>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "endpoint/sdk/api/types/RefCounted.h"
#include "endpoint/sdk/api/types/ResultTranslator.h"

namespace vantor::objc::testing {

class ScriptedAuthorizer : public endpoint::sdk::api::types::RefCounted<vantor::auth::IHttpAuthorizer> {
public:
    RCode requestTokenAgent(vantor::auth::IHttpTokenConsumer* consumer) override {
        if (refuseWith != kRCodeSuccess) {
            return refuseWith;
        }
        if (answerAtOnce) {
            fail(*consumer, kRCodeAuthError);
        } else {
            acceptedConsumer = consumer;
        }
        return kRCodeSuccess;
    }
    RCode getPersistentState(vantor::types::IMemBlock*&) override { return kRCodeNotFound; }
    RCode revoke(vantor::auth::IOAuthRevokeHandler* handler) override {
        if (refuseWith != kRCodeSuccess) {
            return refuseWith;
        }
        if (answerAtOnce) {
            handler->onRevokeReceived();
        } else {
            acceptedHandler = handler;
        }
        return kRCodeSuccess;
    }
    RCode addDelegate(vantor::auth::IHttpAuthUpdateListener* listener) override {
        std::lock_guard<std::mutex> hold(mutex);
        return listeners.insert(listener).second ? kRCodeSuccess : kRCodeExists;
    }
    RCode removeDelegate(vantor::auth::IHttpAuthUpdateListener* listener) override {
        std::lock_guard<std::mutex> hold(mutex);
        return listeners.erase(listener) == 1 ? kRCodeSuccess : kRCodeNotFound;
    }

    // authorizationFailed with code.
    static void fail(vantor::auth::IHttpTokenConsumer& consumer, RCode code) {
        vantor::types::RefPtr<vantor::types::IResult> failure;
        failure.ref() =
            endpoint::sdk::api::types::makeRetained<endpoint::sdk::api::types::ResultTranslator>(code);
        consumer.authorizationFailed(failure.get());
    }

    std::atomic<bool> answerAtOnce{false};
    // Not success: every request is refused with it, and nothing is kept.
    std::atomic<RCode> refuseWith{kRCodeSuccess};
    // The last consumer and handler kept on the calling thread.
    static inline thread_local vantor::auth::IHttpTokenConsumer* acceptedConsumer = nullptr;
    static inline thread_local vantor::auth::IOAuthRevokeHandler* acceptedHandler = nullptr;
    std::mutex mutex;
    std::set<vantor::auth::IHttpAuthUpdateListener*> listeners;  // guarded by mutex
};

}  // namespace vantor::objc::testing
