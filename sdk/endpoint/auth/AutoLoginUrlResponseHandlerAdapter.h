// The answer of an auto-login request for the host's handler, which it only points at: the host keeps
// that alive until it has heard the outcome. Holds a copy of the target address. Called on the session's
// notification thread.
#pragma once

#include <vantor/auth/utility/IAutoLoginUrlHandler.h>

#include <string>
#include <utility>

#include "endpoint/auth/UtilityResponseHandlerAdapterBase.h"

namespace endpoint::auth {

class AutoLoginUrlResponseHandlerAdapter : public UtilityResponseHandlerAdapterBase {
public:
    // handler must not be null.
    AutoLoginUrlResponseHandlerAdapter(std::string targetUrl,
                                       vantor::auth::utility::IAutoLoginUrlHandler* handler)
        : targetUrl_(std::move(targetUrl)), handler_(handler) {}

protected:
    // The string member "url" of the JSON body goes to onAutoLoginUrlReceived; 2005 for no body, a
    // missing or other member fails.
    QDResult handleResponseBody(const void* body, size_t size) override;
    // onAutoLoginUrlFailure; 2000.
    QDResult handleFailure(vantor::types::IResult* result) override;

private:
    const std::string targetUrl_;
    vantor::auth::utility::IAutoLoginUrlHandler* const handler_;  // the host's; never null
};

}  // namespace endpoint::auth
