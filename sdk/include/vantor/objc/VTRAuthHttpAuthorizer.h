// An OAuth authoriser (vantor::auth::IHttpAuthorizer) for hosts of the object binding, made by VTRAuth.
// It holds one reference to the public authoriser and keeps the delegates of the token requests and
// revocations made through it until they have answered; one under way runs to its end also when the host
// lets go of this object, and its delegate hears the outcome, at the latest at the library's stop.
// Releasing it removes the update delegates still added.
// Each call that takes error empties it first, and a failure puts the error object of its public code
// there. Any thread.
#pragma once

#include <stdint.h>

#include <vantor/auth/IHttpAuthorizer.h>
#include <vantor/objc/Error.h>
#include <vantor/objc/VTRAuthHttpAuthorizerDelegate.h>
#include <vantor/objc/VTRAuthHttpTokenConsumer.h>
#include <vantor/objc/VTRAuthRevokeHandler.h>

#include <memory>
#include <optional>
#include <vector>

namespace vantor {
namespace objc {

class VTRAuthHttpAuthorizer {
public:
    virtual ~VTRAuthHttpAuthorizer() = default;
    // The public authoriser, without a reference of its own: valid while this object lives.
    virtual vantor::auth::IHttpAuthorizer* get() const = 0;
    // consumer hears of a token agent or a failure, during this call or later; 2005 without consumer.
    virtual bool requestTokenAgent(const std::shared_ptr<VTRAuthHttpTokenConsumer>& consumer,
                                   std::shared_ptr<Error>* error) = 0;
    // A copy of the state to persist; 2008 while there is none.
    virtual std::optional<std::vector<uint8_t>> getPersistentState(std::shared_ptr<Error>* error) = 0;
    // Revokes the tokens at the server; handler hears the outcome. 2005 without handler, 2035 when revoked.
    virtual bool revoke(const std::shared_ptr<VTRAuthRevokeHandler>& handler,
                        std::shared_ptr<Error>* error) = 0;
    // delegate hears of every change of the state from now on; 2009 when it was added already.
    virtual bool addDelegate(const std::shared_ptr<VTRAuthHttpAuthorizerDelegate>& delegate,
                             std::shared_ptr<Error>* error) = 0;
    // 2008 for a delegate that was not added.
    virtual bool removeDelegate(const std::shared_ptr<VTRAuthHttpAuthorizerDelegate>& delegate,
                                std::shared_ptr<Error>* error) = 0;
};

}  // namespace objc
}  // namespace vantor
