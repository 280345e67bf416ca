/*
 * Builds the explicit-spec JEDI installer's rows: three spec-provider creator rows, each given the
 * base's fixed ConnectionSpec through getSpec() together with the masked preferImitationTls
 * option. They are followed by the same three socket-provider rows as the detecting installer,
 * through JJediInstaller::withSocketProviderRows.
 */
#include "sockets/jinet/protocol/JJediInstallerExplicitSpec.h"

#include "sockets/jinet/cda/JConnSpecProviderExplicitCreatorBase.h"
#include "sockets/jinet/interface/JInetServiceId.h"
#include "sockets/jinet/protocol/JJediInstaller.h"

namespace sockets::jinet {

// The spec goes to the base; masking matches JJediInstaller, so 0x1FF keeps 0xFF.
JJediInstallerExplicitSpec::JJediInstallerExplicitSpec(const ConnectionSpec& spec,
                                                       uint32_t preferImitationTls)
    : JExplicitSpecInstallerBase(spec), preferImitationTls_(preferImitationTls & 0xFFu) {}

JProtocolInstallerBase::TInstallerRows JJediInstallerExplicitSpec::rows() const {
    // The field is at most 0xFF, so the int32_t option is never negative.
    const auto option = static_cast<int32_t>(preferImitationTls_);
    // Reusing the detecting installer's function keeps the socket-provider rows of both installers
    // the same and in the same order.
    return JJediInstaller::withSocketProviderRows({
        row<JConnSpecProviderJediExplicitCreator>(eServiceJediSpecProviderCreator, "JEDI spec provider",
                                                  getSpec(), option),
        row<JConnSpecProviderJediExplicitCachedCreator>(eServiceJediCachedSpecProviderCreator,
                                                        "JEDI cached spec provider", getSpec(), option),
        row<JConnSpecProviderJediExplicitDirectCreator>(eServiceJediDirectSpecProviderCreator,
                                                        "JEDI direct spec provider", getSpec(), option),
    });
}

}  // namespace sockets::jinet
