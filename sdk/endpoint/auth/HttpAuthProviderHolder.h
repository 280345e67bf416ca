// The OAuth layer's provider, for the authoriser factories and the authorised sessions.
#pragma once

#include "comm/oauth/IHttpAuthProvider.h"
#include "endpoint/sdk/api/ProviderHolder.h"

namespace endpoint::auth {

using HttpAuthProviderHolder = sdk::api::ProviderHolder<comm::http::auth::IHttpAuthProvider>;

}  // namespace endpoint::auth
