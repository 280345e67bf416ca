// The binding's authoriser: one reference to a public authoriser and to the source it was made with
// (none for an authoriser made from an authorisation code), the callback store that keeps the one-shot
// wrappers of its token requests and revocations, and the update listeners of its delegates. Public is
// VTRAuthCredentialsAuthorizer or VTRAuthCodeGrantAuthorizer, Source the matching public source.
// Releasing it removes its listeners from the public authoriser first. Any thread: adding and removing
// delegates take its lock, which a removal lets go before it waits for the delegate's calls.
#pragma once

#include <vantor/auth/ICredentialsSource.h>
#include <vantor/auth/IHttpAuthorizer.h>
#include <vantor/auth/IOAuthCodeGrantSource.h>
#include <vantor/objc/VTRAuthCodeGrantAuthorizer.h>
#include <vantor/objc/VTRAuthCredentialsAuthorizer.h>
#include <vantor/types/RefPtr.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "qdrt/threads/QDThreadMutex.h"
#include "vantor/auth/CallbackStore.h"
#include "vantor/auth/HttpAuthUpdateListener.h"

namespace vantor::objc {

template <class Public, class Source>
class VTRAuthHttpAuthorizerImpl
    : public Public,
      public std::enable_shared_from_this<VTRAuthHttpAuthorizerImpl<Public, Source>> {
public:
    // The fixed text of a missing authoriser.
    static constexpr char kMissing[] = "The HTTP authorizer is NULL";

    VTRAuthHttpAuthorizerImpl(vantor::types::RefPtr<vantor::auth::IHttpAuthorizer> httpAuthorizer,
                              std::shared_ptr<vantor::auth::CallbackStore> callbackStore,
                              vantor::types::RefPtr<Source> source);
    ~VTRAuthHttpAuthorizerImpl() override;
    VTRAuthHttpAuthorizerImpl(const VTRAuthHttpAuthorizerImpl&) = delete;
    VTRAuthHttpAuthorizerImpl& operator=(const VTRAuthHttpAuthorizerImpl&) = delete;

    vantor::auth::IHttpAuthorizer* get() const override { return _httpAuthorizer.get(); }
    bool requestTokenAgent(const std::shared_ptr<VTRAuthHttpTokenConsumer>& consumer,
                           std::shared_ptr<Error>* error) override;
    std::optional<std::vector<uint8_t>> getPersistentState(std::shared_ptr<Error>* error) override;
    bool revoke(const std::shared_ptr<VTRAuthRevokeHandler>& handler, std::shared_ptr<Error>* error) override;
    bool addDelegate(const std::shared_ptr<VTRAuthHttpAuthorizerDelegate>& delegate,
                     std::shared_ptr<Error>* error) override;
    bool removeDelegate(const std::shared_ptr<VTRAuthHttpAuthorizerDelegate>& delegate,
                        std::shared_ptr<Error>* error) override;

    // The store of the one-shot wrappers.
    const std::shared_ptr<vantor::auth::CallbackStore>& callbackStore() const { return _callbackStore; }

private:
    // Each wrapper still waiting for its answer holds it too.
    const std::shared_ptr<vantor::auth::CallbackStore> _callbackStore;           // never null
    const vantor::types::RefPtr<Source> _source;                                 // null without source
    const vantor::types::RefPtr<vantor::auth::IHttpAuthorizer> _httpAuthorizer;  // never null
    QDThreadMutex _lock;
    // The listener of each delegate added; guarded by _lock.
    std::map<std::shared_ptr<VTRAuthHttpAuthorizerDelegate>,
             std::shared_ptr<vantor::auth::HttpAuthUpdateListener>>
        _listeners;
};

using VTRAuthCredentialsAuthorizerImpl =
    VTRAuthHttpAuthorizerImpl<VTRAuthCredentialsAuthorizer, vantor::auth::ICredentialsSource>;
using VTRAuthCodeGrantAuthorizerImpl =
    VTRAuthHttpAuthorizerImpl<VTRAuthCodeGrantAuthorizer, vantor::auth::IOAuthCodeGrantSource>;

}  // namespace vantor::objc
