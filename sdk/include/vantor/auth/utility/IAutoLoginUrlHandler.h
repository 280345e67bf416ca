// A host's callback for the outcome of vantor::auth::utility::requestAutoLoginUrl. Not reference
// counted: the host owns it and keeps it alive until one of the two operations has run (or the request
// was aborted before its outcome was on its way). Called on the session's notification thread. The
// operations follow the destructor in this order.
#pragma once

#include <vantor/types/ITypes.h>

namespace vantor {
namespace auth {
namespace utility {

class IAutoLoginUrlHandler {
public:
    virtual ~IAutoLoginUrlHandler() {}
    // The address that opens targetUrl already signed in; both texts valid for the call.
    virtual void onAutoLoginUrlReceived(const char* targetUrl, const char* autoLoginUrl) = 0;
    // No such address: 3000 plus the HTTP status of a refusal, 2025 for an answer without one, or the
    // request's failure; both valid for the call (retain failure to keep it).
    virtual void onAutoLoginUrlFailure(const char* targetUrl, types::IResult* failure) = 0;
};

}  // namespace utility
}  // namespace auth
}  // namespace vantor
