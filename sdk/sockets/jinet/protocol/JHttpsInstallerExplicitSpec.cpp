/*
 * Supplies the rows installed for HTTPS over one explicit spec, with the spec-provider creators
 * bound to the installer's converted spec.
 */
#include "sockets/jinet/protocol/JHttpsInstallerExplicitSpec.h"

#include "sockets/jinet/cda/JConnSpecProviderExplicitCreatorBase.h"
#include "sockets/jinet/interface/JHttpsSocketProviderCreator.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

JProtocolInstallerBase::TInstallerRows JHttpsInstallerExplicitSpec::rows() const {
    // Both spec-provider creators get the same getSpec() pointer and so hand out one shared spec;
    // the socket-provider creator takes no spec.
    return {
        row<JConnSpecProviderHttpsExplicitCreator>(eServiceHttpsSpecProviderCreator, "HTTPS spec provider",
                                                   getSpec()),
        row<JConnSpecProviderHttpsExplicitDirectCreator>(eServiceHttpsDirectSpecProviderCreator,
                                                         "HTTPS direct spec provider", getSpec()),
        row<JHttpsSocketProviderCreator>(eServiceHttpsSocketProviderCreator, "HTTPS socket provider"),
    };
}

}  // namespace sockets::jinet
