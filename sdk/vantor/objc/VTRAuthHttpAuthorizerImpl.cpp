/*
 * Implements the binding authoriser's calls over the public authoriser it holds. Each token
 * request or revocation wraps its host callback in a one-shot object, which is kept in the shared
 * callback store until it is answered. Each added delegate gets an update listener, recorded in
 * _listeners under _lock and registered with the public authoriser. The destructor unregisters
 * every listener still recorded.
 */
#include "vantor/objc/VTRAuthHttpAuthorizerImpl.h"

#include <utility>

#include "qdrt/threads/QDMutexLock.h"
#include "vantor/auth/HttpTokenConsumer.h"
#include "vantor/auth/OAuthRevokeHandler.h"
#include "vantor/objc/BindingCall.h"
#include "vantor/objc/ObjectMaking.h"

namespace vantor::objc {

namespace {

// The steps of requestTokenAgent and revoke: wrap the delegate, keep the wrapper in the store, and make
// the public call with it. Kept before the call, so that an answer during it (a token at hand) leaves the
// store as a later one does; a call the library refused lets it go.
template <class Wrapper, class Delegate, class Call>
bool requestOnce(const std::shared_ptr<Delegate>& delegate,
                 const std::shared_ptr<vantor::auth::CallbackStore>& store, std::shared_ptr<Error>* error,
                 Call&& call) {
    // The store is handed to the wrapper as well, which is how a wrapper still waiting for its
    // answer keeps the store alive.
    std::shared_ptr<Wrapper> wrapper;
    if (!succeeded(makeOver(wrapper, delegate, Wrapper::kMissing, store), error)) {
        return false;
    }
    store->add(wrapper);
    if (!succeeded(call(wrapper.get()), error)) {
        store->remove(wrapper.get());
        return false;
    }
    return true;
}

}  // namespace

// The list follows declaration order, so _callbackStore, _source and _httpAuthorizer are set in
// that order and destroyed in the reverse order.
template <class Public, class Source>
VTRAuthHttpAuthorizerImpl<Public, Source>::VTRAuthHttpAuthorizerImpl(
    vantor::types::RefPtr<vantor::auth::IHttpAuthorizer> httpAuthorizer,
    std::shared_ptr<vantor::auth::CallbackStore> callbackStore, vantor::types::RefPtr<Source> source)
    : _callbackStore(std::move(callbackStore)),
      _source(std::move(source)),
      _httpAuthorizer(std::move(httpAuthorizer)) {}

template <class Public, class Source>
VTRAuthHttpAuthorizerImpl<Public, Source>::~VTRAuthHttpAuthorizerImpl() {
    // The public authoriser keeps plain pointers to the listeners, which go with this object.
    for (const auto& [delegate, listener] : _listeners) {
        // This runs before any member is destroyed, so each listener is still alive when the
        // public authoriser drops it. A failed removal is ignored because a destructor has nowhere
        // to report it.
        static_cast<void>(_httpAuthorizer->removeDelegate(listener.get()));
    }
}

template <class Public, class Source>
bool VTRAuthHttpAuthorizerImpl<Public, Source>::requestTokenAgent(
    const std::shared_ptr<VTRAuthHttpTokenConsumer>& consumer, std::shared_ptr<Error>* error) {
    clearError(error);
    return bindingCall<bool>("VTRAuthHttpAuthorizer::requestTokenAgent", error, [&] {
        // requestOnce makes this call only after the wrapper is in the store, and the call's code
        // decides whether the wrapper stays there.
        return requestOnce<vantor::auth::HttpTokenConsumer>(
            consumer, _callbackStore, error,
            [&](auto* wrapper) { return _httpAuthorizer->requestTokenAgent(wrapper); });
    });
}

template <class Public, class Source>
std::optional<std::vector<uint8_t>> VTRAuthHttpAuthorizerImpl<Public, Source>::getPersistentState(
    std::shared_ptr<Error>* error) {
    clearError(error);
    return bindingCall<std::optional<std::vector<uint8_t>>>(
        "VTRAuthHttpAuthorizer::getPersistentState", error, [&] {
            vantor::types::RefPtr<vantor::types::IMemBlock> state;
            std::optional<std::vector<uint8_t>> copy;
            if (succeeded(_httpAuthorizer->getPersistentState(state.ref()), error)) {
                const auto* const bytes = static_cast<const uint8_t*>(state->data());
                // A null data pointer gives a present but empty vector. For example, 16 bytes at a
                // valid address give a 16-byte copy that no longer refers to the library's block.
                copy.emplace(bytes, bytes + (bytes != nullptr ? state->size() : 0));
            }
            return copy;
        });
}

template <class Public, class Source>
bool VTRAuthHttpAuthorizerImpl<Public, Source>::revoke(const std::shared_ptr<VTRAuthRevokeHandler>& handler,
                                                       std::shared_ptr<Error>* error) {
    clearError(error);
    return bindingCall<bool>("VTRAuthHttpAuthorizer::revoke", error, [&] {
        return requestOnce<vantor::auth::OAuthRevokeHandler>(
            handler, _callbackStore, error, [&](auto* wrapper) { return _httpAuthorizer->revoke(wrapper); });
    });
}

template <class Public, class Source>
bool VTRAuthHttpAuthorizerImpl<Public, Source>::addDelegate(
    const std::shared_ptr<VTRAuthHttpAuthorizerDelegate>& delegate, std::shared_ptr<Error>* error) {
    clearError(error);
    return bindingCall<bool>("VTRAuthHttpAuthorizer::addDelegate", error, [&] {
        QDMutexLock hold(_lock);
        // Delegates are keyed by their shared_ptr, that is, by object identity. Adding the same
        // object twice answers kRCodeExists and keeps the first listener.
        if (_listeners.count(delegate) != 0) {
            return succeeded(kRCodeExists, error);
        }
        std::shared_ptr<vantor::auth::HttpAuthUpdateListener> listener;
        // The listener holds only a weak pointer to this object, so it does not keep the
        // authoriser alive. If the public registration fails, the new listener is dropped and
        // nothing is recorded.
        if (!succeeded(makeOver(listener, delegate, vantor::auth::HttpAuthUpdateListener::kMissing,
                                std::weak_ptr<VTRAuthHttpAuthorizer>(this->weak_from_this())),
                       error) ||
            !succeeded(_httpAuthorizer->addDelegate(listener.get()), error)) {
            return false;
        }
        // Recorded only after the public authoriser accepted the listener, so the destructor
        // removes only registered listeners.
        _listeners.emplace(delegate, std::move(listener));
        return true;
    });
}

template <class Public, class Source>
bool VTRAuthHttpAuthorizerImpl<Public, Source>::removeDelegate(
    const std::shared_ptr<VTRAuthHttpAuthorizerDelegate>& delegate, std::shared_ptr<Error>* error) {
    clearError(error);
    return bindingCall<bool>("VTRAuthHttpAuthorizer::removeDelegate", error, [&] {
        std::shared_ptr<vantor::auth::HttpAuthUpdateListener> listener;
        {
            QDMutexLock hold(_lock);
            const auto found = _listeners.find(delegate);
            if (found == _listeners.end()) {
                return succeeded(kRCodeNotFound, error);
            }
            // Moved out before the erase, so the local variable keeps the listener alive while the
            // public authoriser removes it after the lock is released.
            listener = std::move(found->second);
            _listeners.erase(found);
        }
        // Without the lock: the removal waits for the delegate's calls on other threads, and such a
        // call may be removing a delegate of this authoriser itself.
        return succeeded(_httpAuthorizer->removeDelegate(listener.get()), error);
    });
}

// The member definitions exist only in this file, so these two instantiations, matching the
// header's aliases, are the forms other files can link against.
template class VTRAuthHttpAuthorizerImpl<VTRAuthCredentialsAuthorizer, vantor::auth::ICredentialsSource>;
template class VTRAuthHttpAuthorizerImpl<VTRAuthCodeGrantAuthorizer, vantor::auth::IOAuthCodeGrantSource>;

}  // namespace vantor::objc
