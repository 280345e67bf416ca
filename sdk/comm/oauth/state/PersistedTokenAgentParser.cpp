/*
 * Rebuilds a token agent from stored access information. The scheme number picks the header scheme
 * name, the stored bytes are read back into the access token, and a BearerTokenAgent is made from
 * them together with the stored response.
 */
#include "comm/oauth/state/PersistedTokenAgentParser.h"

#include <memory>

#include "comm/oauth/authorizer/BearerTokenAgent.h"
#include "comm/oauth/config/AuthMakeShared.h"
#include "comm/oauth/state/AuthAccessInfo.h"
#include "comm/oauth/state/SerializationProtocolHelpers.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

QDResult PersistedTokenAgentParser::parse(const AuthAccessInfo& accessInfo, IHttpAuthTokenAgentPtr& agent) {
    const char* scheme = nullptr;
    switch (accessInfo.getScheme()) {
        case AuthAccessInfo::kSchemeBearer:
            scheme = "Bearer";
            break;
        case AuthAccessInfo::kSchemeUser:
            scheme = "User";
            break;
        // Any other number, such as the 2 used in the restore tests, is refused before the token
        // bytes are read.
        default:
            return QDResult(QDError::eNotFound, "Unsupported authorization scheme", QD_LOCATION);
    }
    QDString accessToken;
    // Bytes that do not parse fail here, before any agent is allocated.
    QD_RETURN_IF_ERROR(parseBearerTokenInfo(accessInfo.getTokenInfo(), accessToken));
    QD_RETURN_IF_ERROR(authMakeShared<BearerTokenAgent>(
        agent, scheme, accessToken, std::weak_ptr<ITokenAgentListener>(), accessInfo.getAuthResponse()));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
