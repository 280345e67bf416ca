#include "sockets/jinet/protocol/JHttpsInstallerExplicitSpec.h"

#include <memory>

#include "sockets/jinet/cda/JConnSpecProviderExplicitCreatorBase.h"
#include "sockets/jinet/interface/JHttpsSocketProviderCreator.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace sockets::jinet {

JHttpsInstallerExplicitSpec::JHttpsInstallerExplicitSpec(const ConnectionSpec& spec)
    : spec_(std::make_shared<JConnectionSpec>(spec)) {}

JProtocolInstallerBase::TInstallerRows JHttpsInstallerExplicitSpec::rows() const {
    return {
        row<JConnSpecProviderHttpsExplicitCreator>(eServiceHttpsSpecProviderCreator, "HTTPS spec provider",
                                                   spec_),
        row<JConnSpecProviderHttpsExplicitDirectCreator>(eServiceHttpsDirectSpecProviderCreator,
                                                         "HTTPS direct spec provider", spec_),
        row<JHttpsSocketProviderCreator>(eServiceHttpsSocketProviderCreator, "HTTPS socket provider"),
    };
}

}  // namespace sockets::jinet
