// The code-grant source of an authorizer whose host obtained the authorization code beforehand:
// hands that code to the flow's target at once, without a browser. Immutable; held by shared
// pointer by its flow factory; any thread.
#pragma once

#include <memory>

#include "comm/oauth/flow/IOAuthCodeGrantSourceAdapter.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class TokenCodeGrantSourceAdapter : public IOAuthCodeGrantSourceAdapter,
                                    public std::enable_shared_from_this<TokenCodeGrantSourceAdapter> {
public:
    // The code is kept secure.
    explicit TokenCodeGrantSourceAdapter(const QDString& authorizationCode);

    // target hears the code before this returns; its failure is passed up. The other arguments are
    // not used.
    QDResult requestCodeGrant(const QDString& grantUri, const QDString& clientId, const QDString& redirectUri,
                              const QDString& scope, const IOAuthCodeGrantTargetPtr& target) override;

private:
    const QDString _authorizationCode;
};

}  // namespace comm::http::auth
