/*
 * Makes a PersistBearerTokenAgent holding the given scheme and access token; it never fails.
 */
#include "comm/http/auth/PersistTokenAgentFactory.h"

#include <memory>

#include "comm/http/auth/PersistBearerTokenAgent.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth {

QDResult PersistTokenAgentFactory::createPersistTokenAgent(uint32_t scheme, const QDString& accessToken,
                                                           IPersistTokenAgentPtr& persistAgent) {
    // The scheme is passed on unchanged, whatever its value.
    persistAgent = std::make_shared<PersistBearerTokenAgent>(scheme, accessToken);
    return QDError::eNoError;
}

}  // namespace comm::http::auth
