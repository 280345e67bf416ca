/*
 * Bridges the public authoriser calls to the OAuth layer's authoriser, each inside guardCall and
 * answering a public code. Token requests and revokes wrap the host's callback in an operation
 * that acceptAndStart accepts for the library run and adds to the weak accepted_ list before
 * starting it. Delegates are kept in a map from the host's listener to its adapter under mutex_.
 * The internal authoriser is called with that lock released, so add and remove recheck the map
 * afterwards.
 */
#include "endpoint/auth/HttpAuthorizerAdapter.h"

#include <utility>
#include <vector>

#include "endpoint/auth/CommonMemBlockTranslator.h"
#include "endpoint/auth/HttpTokenConsumerAdapter.h"
#include "endpoint/auth/OAuthRevokeHandlerAdapter.h"
#include "endpoint/sdk/api/AcceptedOperations.h"
#include "endpoint/sdk/api/BoundaryGuard.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/threads/QDMutexLock.h"

namespace endpoint::auth {

namespace {

using sdk::api::types::mapToRCode;

// The public code of an internal answer whose successes all read as 2000.
vantor::RCode answerOf(const QDResult& result) {
    return result._isQDResultError() ? mapToRCode(result.getCode()) : vantor::kRCodeSuccess;
}

}  // namespace

HttpAuthorizerAdapter::HttpAuthorizerAdapter(comm::httpclient::IHttpClientSessionPtr clientSession,
                                             comm::http::auth::IHttpAuthorizerPtr authorizer, uint64_t run)
    : clientSession_(std::move(clientSession)), authorizer_(std::move(authorizer)), run_(run) {}

HttpAuthorizerAdapter::~HttpAuthorizerAdapter() {
    // The map is swapped out under the lock, and the removals below run after it is released, so
    // no internal authoriser call happens with mutex_ held.
    Delegates remaining;
    {
        QDMutexLock lock(mutex_);
        remaining.swap(delegates_);
    }
    for (const auto& [listener, adapter] : remaining) {
        // Detached first, so the host's delegate is no longer called and calls under way have
        // returned before removal.
        adapter->detach();
        const QDResult removed = authorizer_->removeUpdateListener(adapter);
        if (removed._isQDResultError()) {
            QD_ERROR_RETURNED(removed).logDebug("%s", "A delegate of a released authorizer stays registered");
        }
    }
    // An operation that has ended keeps nothing.
    accepted_.drain([this](sdk::api::AcceptedOperation& operation) { operation.keep(authorizer_); });
}

vantor::RCode HttpAuthorizerAdapter::requestTokenAgent(vantor::auth::IHttpTokenConsumer* consumer) {
    return sdk::api::guardCall("endpoint::auth::HttpAuthorizerAdapter::requestTokenAgent", [&] {
        if (consumer == nullptr) {
            return mapToRCode(QDError::eBadParameter);
        }
        const auto adapter = std::make_shared<HttpTokenConsumerAdapter>(consumer);
        return acceptAndStart(adapter, [&] { return authorizer_->requestToken(adapter); });
    });
}

vantor::RCode HttpAuthorizerAdapter::getPersistentState(vantor::types::IMemBlock*& state) {
    return sdk::api::guardCall("endpoint::auth::HttpAuthorizerAdapter::getPersistentState", [&] {
        // Made secure before the authoriser writes into it, so the bytes are wiped even when the
        // call fails and the block is dropped here.
        const auto block = std::make_shared<QDMemBlock>();
        block->setSecure(true);
        const QDResult persisted = authorizer_->getPersistentState(*block);
        // An assignment inside may have taken another block's flag.
        block->setSecure(true);
        if (persisted._isQDResultError()) {
            return mapToRCode(persisted.getCode());
        }
        vantor::types::IMemBlock* const translator =
            sdk::api::types::makeRetained<CommonMemBlockTranslator>(block);
        // A null translator is answered as out of memory, leaving state untouched.
        if (translator == nullptr) {
            return mapToRCode(QDError::eNoMemory);
        }
        state = translator;
        return vantor::kRCodeSuccess;
    });
}

vantor::RCode HttpAuthorizerAdapter::revoke(vantor::auth::IOAuthRevokeHandler* handler) {
    return sdk::api::guardCall("endpoint::auth::HttpAuthorizerAdapter::revoke", [&] {
        if (handler == nullptr) {
            return mapToRCode(QDError::eBadParameter);
        }
        const auto adapter = std::make_shared<OAuthRevokeHandlerAdapter>(handler);
        return acceptAndStart(adapter, [&] { return authorizer_->revoke(adapter); });
    });
}

vantor::RCode HttpAuthorizerAdapter::addDelegate(vantor::auth::IHttpAuthUpdateListener* listener) {
    return sdk::api::guardCall("endpoint::auth::HttpAuthorizerAdapter::addDelegate", [&] {
        if (listener == nullptr) {
            return mapToRCode(QDError::eBadParameter);
        }
        const auto adapter = std::make_shared<HttpAuthUpdateListenerAdapter>(listener);
        {
            QDMutexLock lock(mutex_);
            // emplace fails for a listener already in the map, so a delegate is added at most
            // once. The entry is claimed before registering, so a concurrent add of the same
            // listener sees it.
            if (!delegates_.emplace(listener, adapter).second) {
                return mapToRCode(QDError::eExists);
            }
        }
        // Registered without the lock. Meanwhile a removeDelegate may take the entry out, or a
        // later add may put a new adapter in its place, so the entry is compared with this adapter
        // afterwards.
        const QDResult added = authorizer_->addUpdateListener(adapter);
        bool removedMeanwhile = false;
        {
            QDMutexLock lock(mutex_);
            const auto entry = delegates_.find(listener);
            const bool stillOurs = entry != delegates_.end() && entry->second == adapter;
            // A failed registration erases only this call's own entry, never one put there by
            // another add.
            if (added._isQDResultError() && stillOurs) {
                delegates_.erase(entry);
            }
            removedMeanwhile = !stillOurs;
        }
        if (added._isQDResultError()) {
            return mapToRCode(added.getCode());
        }
        // A removeDelegate that ran before the registration above could not undo it.
        if (removedMeanwhile) {
            // The answer is this removal's code, so a failed removal is reported even though the
            // registration succeeded.
            return answerOf(authorizer_->removeUpdateListener(adapter));
        }
        return vantor::kRCodeSuccess;
    });
}

vantor::RCode HttpAuthorizerAdapter::removeDelegate(vantor::auth::IHttpAuthUpdateListener* listener) {
    return sdk::api::guardCall("endpoint::auth::HttpAuthorizerAdapter::removeDelegate", [&] {
        std::shared_ptr<HttpAuthUpdateListenerAdapter> adapter;
        {
            QDMutexLock lock(mutex_);
            const auto entry = delegates_.find(listener);
            if (entry == delegates_.end()) {
                return mapToRCode(QDError::eNotFound);
            }
            adapter = std::move(entry->second);
            delegates_.erase(entry);
        }
        // Detached before removal, so once this returns the host may free the listener, whatever
        // the internal removal answers.
        adapter->detach();
        return mapToRCode(authorizer_->removeUpdateListener(adapter).getCode());
    });
}

template <class Start>
vantor::RCode HttpAuthorizerAdapter::acceptAndStart(
    const std::shared_ptr<sdk::api::AcceptedOperation>& operation, Start start) {
    // Accepted before it starts: the start may call the host's source, which may stop the library
    // before it returns.
    if (!sdk::api::AcceptedOperations::accept(operation, run_)) {
        return mapToRCode(QDError::eNotInitialized);
    }
    accepted_.add(operation);
    const QDResult started = start();
    // refuse decides who reports a failed start. When it is true, the caller hears the start's
    // code; otherwise the host hears the outcome through its callback, and this call answers
    // success.
    if (started._isQDResultError() && operation->refuse()) {
        return mapToRCode(started.getCode());
    }
    return vantor::kRCodeSuccess;
}

}  // namespace endpoint::auth
