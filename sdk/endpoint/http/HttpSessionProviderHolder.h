// The HTTP session layer's provider, for the public HTTP sessions, requests' bodies and token agents.
#pragma once

#include "comm/http/IHttpSessionProvider.h"
#include "endpoint/sdk/api/ProviderHolder.h"

namespace endpoint::http {

using HttpSessionProviderHolder = sdk::api::ProviderHolder<comm::http::IHttpSessionProvider>;

}  // namespace endpoint::http
