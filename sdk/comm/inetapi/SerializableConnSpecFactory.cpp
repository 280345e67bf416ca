/*
 * Builds the serialisable copy field by field after two checks: the spec must be non-null and its
 * protocol must be JEDI. The new object's constructor has already made the three credential texts
 * secure before anything is assigned to them.
 */
#include "comm/inetapi/SerializableConnSpecFactory.h"

#include <memory>

#include "comm/inetapi/SerializableConnectionSpec.h"
#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/connect/JSpecEnums.h"

namespace InetAPI {

QDResult SerializableConnSpecFactory::create(const sockets::jinet::ConnectionSpecPtr& spec,
                                             const sockets::jinet::JCredentials& credentials,
                                             ISerializableConnectionSpecPtr& out) {
    QD_CHECK_PARAMETER(spec != nullptr);
    if (spec->protocol != sockets::jinet::eProtocolJedi) {
        return QD_ERROR_RETURNED(QDError::eBadProtocol);
    }
    const auto copy = std::make_shared<SerializableConnectionSpec>();
    // The protocol itself is not carried, since only JEDI specs get this far.
    copy->connectionType = spec->type;
    copy->targetPort = spec->port;
    copy->proxyPort = spec->proxyPort;
    copy->proxyHost = spec->proxyHost;
    copy->proxyIpv4 = spec->proxyIpv4;
    copy->proxyIpv6 = spec->proxyIpv6;
    copy->ipFlags = spec->addressFlags;
    copy->authStatus = spec->authInfo.status;
    copy->authScheme = spec->authInfo.scheme;
    copy->credentialKind = spec->authInfo.credentialKind;
    // Assignment keeps the target's secure flag, so the texts are never held in clear.
    QD_RETURN_IF_ERROR(copy->credentials[0].assign(credentials.getDomain().c_str()));
    QD_RETURN_IF_ERROR(copy->credentials[1].assign(credentials.getUser().c_str()));
    QD_RETURN_IF_ERROR(copy->credentials[2].assign(credentials.getPassword().c_str()));
    // Reached only after every assignment succeeds, so a failed text assignment also leaves out as
    // the caller had it.
    out = copy;
    return QDError::eNoError;
}

}  // namespace InetAPI
