#include "comm/oauth/state/AuthStateFrame.h"

#include <cstring>

#include "qdrt/codec/CommonMessageComposer.h"
#include "qdrt/codec/CommonMessageHeaderParser.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

uint32_t AuthStateFrame::component() {
    // The composer writes the component in memory order, so the tag is copied, not spelled as a
    // number, to come out as "OAUT" on every host.
    uint32_t tag = 0;
    std::memcpy(&tag, "OAUT", sizeof(tag));
    return tag;
}

QDResult AuthStateFrame::write(const QDMemBlock& state, IPersistCryptoAgent& crypto, QDMemBlock& out) {
    QDMemBlock encrypted;
    encrypted.setSecure(true);
    QD_RETURN_IF_ERROR(crypto.encrypt(state.getData(), state.getSize(), encrypted));
    out.setSecure(true);
    const CommonMessageComposer composer(component(), kVersion, kKind);
    QD_RETURN_IF_ERROR(composer.compose(encrypted.getData(), encrypted.getSize(), out));
    return QDError::eNoError;
}

QDResult AuthStateFrame::read(const uint8_t* data, size_t size, IPersistCryptoAgent& crypto,
                              QDMemBlock& state) {
    CommonMessageHeaderParser frame(component(), kKind);
    QD_RETURN_IF_ERROR(frame.parse(data, size));
    if (frame.getVersion() != kVersion) {
        return QDError::eBadProtocol;
    }
    state.setSecure(true);
    QD_RETURN_IF_ERROR(crypto.decrypt(frame.getPayload(), frame.getPayloadSize(), state));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
