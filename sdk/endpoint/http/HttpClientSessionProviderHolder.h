// The client sessions' provider, for the public HTTP sessions.
#pragma once

#include "comm/httpclient/IHttpClientSessionProvider.h"
#include "endpoint/sdk/api/ProviderHolder.h"

namespace endpoint::http {

using HttpClientSessionProviderHolder =
    sdk::api::ProviderHolder<comm::httpclient::IHttpClientSessionProvider>;

}  // namespace endpoint::http
