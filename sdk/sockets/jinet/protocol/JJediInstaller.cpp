/*
 * Builds the detecting JEDI installer's rows. rows() makes the three spec-provider creator rows,
 * each given the masked preferImitationTls as an int32_t option, and passes them to
 * withSocketProviderRows, which appends the three socket-provider creator rows after them. The
 * explicit-spec installer calls the same static function, so both installers end in identical
 * socket-provider rows.
 */
#include "sockets/jinet/protocol/JJediInstaller.h"

#include <utility>

#include "sockets/jinet/cda/JConnSpecProviderCreatorT.h"
#include "sockets/jinet/interface/JFfoSocketProviderCreator.h"
#include "sockets/jinet/interface/JInetServiceId.h"
#include "sockets/jinet/interface/JJediSocketProviderCreator.h"
#include "sockets/jinet/interface/JProbeSocketProviderCreator.h"

namespace sockets::jinet {

// Masking happens once here, so rows() and getPreferImitationTls only ever see 0 to 255; for
// example 0x101 is kept as 1.
JJediInstaller::JJediInstaller(uint32_t preferImitationTls)
    : preferImitationTls_(preferImitationTls & 0xFFu) {}

JProtocolInstallerBase::TInstallerRows JJediInstaller::withSocketProviderRows(
    TInstallerRows specProviderRows) {
    // Moving keeps the caller's spec-provider rows first and in their order; the socket-provider
    // rows always follow them.
    TInstallerRows all = std::move(specProviderRows);
    all.push_back(row<JJediSocketProviderCreator>(eServiceJediSocketProviderCreator, "JEDI socket provider"));
    all.push_back(
        row<JProbeSocketProviderCreator>(eServiceProbeSocketProviderCreator, "Probe socket provider"));
    all.push_back(row<JFfoSocketProviderCreator>(eServiceFfoSocketProviderCreator, "FFO socket provider"));
    return all;
}

JProtocolInstallerBase::TInstallerRows JJediInstaller::rows() const {
    // The cast cannot change the value, since the field holds at most 0xFF.
    const auto option = static_cast<int32_t>(preferImitationTls_);
    return withSocketProviderRows({
        row<JConnSpecProviderJediCreator>(eServiceJediSpecProviderCreator, "JEDI spec provider", option),
        row<JConnSpecProviderJediCachedCreator>(eServiceJediCachedSpecProviderCreator,
                                                "JEDI cached spec provider", option),
        row<JConnSpecProviderJediDirectCreator>(eServiceJediDirectSpecProviderCreator,
                                                "JEDI direct spec provider", option),
    });
}

}  // namespace sockets::jinet
