// Test access to HttpAuthProvider's scope normalisation, which the operations that use it do not
// show. For test programs only.
#pragma once

#include "comm/oauth/HttpAuthProvider.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class HttpAuthProviderTestPeer {
public:
    static QDString normalizeScope(const QDString& scope) { return HttpAuthProvider::normalizeScope(scope); }
};

}  // namespace comm::http::auth
