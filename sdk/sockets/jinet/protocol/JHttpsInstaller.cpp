/*
 * Lists the HTTPS protocol's four service rows for the base installer, each pairing a service id
 * with the creator type made for it and a display name.
 */
#include "sockets/jinet/protocol/JHttpsInstaller.h"

#include "sockets/jinet/cda/JConnSpecProviderCreatorT.h"
#include "sockets/jinet/interface/JHttpsSocketProviderCreator.h"
#include "sockets/jinet/interface/JInetServiceId.h"
#include "sockets/jinet/interface/JWebSocketSocketProviderCreator.h"

namespace sockets::jinet {

JProtocolInstallerBase::TInstallerRows JHttpsInstaller::rows() const {
    // None of these rows takes a connection spec, unlike the explicit-spec rows, so these
    // spec-provider creators detect one instead.
    return {
        row<JConnSpecProviderHttpsCreator>(eServiceHttpsSpecProviderCreator, "HTTPS spec provider"),
        row<JConnSpecProviderHttpsDirectCreator>(eServiceHttpsDirectSpecProviderCreator,
                                                 "HTTPS direct spec provider"),
        row<JHttpsSocketProviderCreator>(eServiceHttpsSocketProviderCreator, "HTTPS socket provider"),
        row<JWebSocketSocketProviderCreator>(eServiceWebSocketSocketProviderCreator,
                                             "WebSocket socket provider"),
    };
}

}  // namespace sockets::jinet
