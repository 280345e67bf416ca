/*
 * Creates a PersistBearerTokenAgent for whatever scheme number it is given, without checking the
 * scheme, through authMakeShared, and passes that helper's failure up unchanged.
 */
#include "comm/oauth/state/PersistTokenAgentFactory.h"

#include <memory>

#include "comm/oauth/config/AuthMakeShared.h"
#include "comm/oauth/state/PersistBearerTokenAgent.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

QDResult PersistTokenAgentFactory::createPersistTokenAgent(uint32_t scheme, const QDString& accessToken,
                                                           IPersistTokenAgentPtr& persistAgent) {
    QD_RETURN_IF_ERROR(authMakeShared<PersistBearerTokenAgent>(persistAgent, scheme, accessToken));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
