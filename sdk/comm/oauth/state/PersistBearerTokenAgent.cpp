#include "comm/oauth/state/PersistBearerTokenAgent.h"

#include "comm/oauth/state/SerializationProtocolHelpers.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

PersistBearerTokenAgent::PersistBearerTokenAgent(uint32_t scheme, const QDString& accessToken)
    : scheme_(scheme), accessToken_(accessToken) {
    // A copy takes its source's flag; this one holds a token whatever the source said.
    accessToken_.setSecure(true);
}

QDResult PersistBearerTokenAgent::serialize(QDMemBlock& out) {
    QD_RETURN_IF_ERROR(serializeBearerTokenInfo(accessToken_, out));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
