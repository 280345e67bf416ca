// A host's VTRAuthHttpTokenConsumer as the public token consumer of one requestTokenAgent: the agent
// becomes a VTRAuthHttpTokenAgent, a failure the error object of its public code. Retains the delegate;
// kept by the authoriser object's CallbackStore, and keeps it, until its one callback, after which it
// leaves the store (see CallbackStore::leave). Called on the thread that answers the request.
#pragma once

#include <vantor/auth/IHttpTokenConsumer.h>
#include <vantor/objc/VTRAuthHttpTokenConsumer.h>

#include <memory>

#include "vantor/auth/CallbackStore.h"
#include "vantor/auth/ICallback.h"

namespace vantor::auth {

class HttpTokenConsumer : public IHttpTokenConsumer,
                          public ICallback,
                          public std::enable_shared_from_this<HttpTokenConsumer> {
public:
    // The fixed text of a missing delegate.
    static constexpr char kMissing[] = "The token consumer is nil";

    HttpTokenConsumer(std::shared_ptr<objc::VTRAuthHttpTokenConsumer> delegate,
                      std::shared_ptr<CallbackStore> store);

    // An agent object that cannot be made reaches the delegate as the failure of its code.
    void acceptTokenAgent(IHttpTokenAgent* agent) override;
    // Nothing reaches the delegate for a null failure.
    void authorizationFailed(types::IResult* failure) override;

private:
    const std::shared_ptr<objc::VTRAuthHttpTokenConsumer> _delegate;  // never null
    std::shared_ptr<CallbackStore> _store;  // until the one callback, which alone touches it
};

}  // namespace vantor::auth
