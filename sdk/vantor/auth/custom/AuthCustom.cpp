// The exported adapters of host sources: forwarders to their implementations that no exception gets
// past.
#include <vantor/auth/custom/AuthCustom.h>

#include "endpoint/auth/AuthApi.h"
#include "endpoint/sdk/api/BoundaryGuard.h"

namespace vantor::auth::custom {

using endpoint::auth::AuthApi;
using endpoint::sdk::api::guardCall;

// customSource is passed on as the same pointer and source is the caller's own variable through
// the by-reference capture; this forwarder checks neither.
RCode createCustomCredentialsSourceAdapter(ICustomCredentialsSource* customSource,
                                           ICredentialsSource*& source) {
    // The text given to guardCall is this exported function's qualified name; keep it in step with
    // the function when renaming.
    return guardCall("vantor::auth::custom::createCustomCredentialsSourceAdapter",
                     [&] { return AuthApi::createCustomCredentialsSourceAdapter(customSource, source); });
}

// Same shape as the credentials adapter, for a code-grant source; the result comes back through
// source, the caller's own variable.
RCode createCustomOAuthCodeGrantSourceAdapter(ICustomOAuthCodeGrantSource* customSource,
                                              IOAuthCodeGrantSource*& source) {
    // As above, the guardCall text names this exported function and must follow any rename.
    return guardCall("vantor::auth::custom::createCustomOAuthCodeGrantSourceAdapter",
                     [&] { return AuthApi::createCustomOAuthCodeGrantSourceAdapter(customSource, source); });
}

}  // namespace vantor::auth::custom
