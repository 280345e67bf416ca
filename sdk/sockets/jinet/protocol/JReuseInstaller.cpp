/*
 * Registers the two services used to reuse a connection made elsewhere, each as a row holding its
 * creator type, service id and display name. Only the JEDI direct spec-provider row also carries
 * kPreferImitationTls.
 */
#include "sockets/jinet/protocol/JReuseInstaller.h"

#include <cstdint>

#include "sockets/jinet/cda/JConnSpecProviderCreatorT.h"
#include "sockets/jinet/interface/JInetServiceId.h"
#include "sockets/jinet/interface/JReuseSocketProviderCreator.h"

namespace sockets::jinet {

namespace {

constexpr int32_t kPreferImitationTls = 1;

}  // namespace

// Rows are returned in the listed order, spec provider first.
JProtocolInstallerBase::TInstallerRows JReuseInstaller::rows() const {
    return {
        row<JConnSpecProviderJediDirectCreator>(eServiceJediDirectSpecProviderCreator,
                                                "JEDI direct spec provider", kPreferImitationTls),
        row<JReuseSocketProviderCreator>(eServiceReuseSocketProviderCreator, "Reuse socket provider"),
    };
}

}  // namespace sockets::jinet
