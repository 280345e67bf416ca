// Obtains an authorization code for the code-grant flow: through the host's browser, or from a
// code given up front. Held by shared pointer by the code-grant flow factory; any thread.
#pragma once

#include <memory>

#include "comm/oauth/flow/IOAuthCodeGrantTarget.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class IOAuthCodeGrantSourceAdapter {
public:
    virtual ~IOAuthCodeGrantSourceAdapter() = default;

    // Asks for a code for these values; the outcome goes to target, at once or later.
    virtual QDResult requestCodeGrant(const QDString& grantUri, const QDString& clientId,
                                      const QDString& redirectUri, const QDString& scope,
                                      const IOAuthCodeGrantTargetPtr& target) = 0;
};

using IOAuthCodeGrantSourceAdapterPtr = std::shared_ptr<IOAuthCodeGrantSourceAdapter>;

}  // namespace comm::http::auth
