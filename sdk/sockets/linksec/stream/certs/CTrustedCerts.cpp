/*
 * Copies a compiled-in root text into a memory block, sized to the text without its terminating
 * zero. The two set loaders call loadText and add "Error returned" to any failure.
 */
#include "sockets/linksec/stream/certs/CTrustedCerts.h"

#include <cstring>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/linksec/LinkSecPrefix.h"

namespace linksec::stream::certs {

QDResult CTrustedCerts::loadText(const char* text, QDMemBlock& block) {
    QD_CHECK_PARAMETER(text != nullptr);
    const size_t length = std::strlen(text);
    // setSize also shrinks a block that holds longer content, so nothing old stays after the text.
    const QDResultCode sized = block.setSize(length);
    if (sized != QDError::eNoError) {
        return LINKSEC_FAILURE(sized);
    }
    if (length > 0) {
        std::memcpy(block.getData(), text, length);
    }
    return QDError::eNoError;
}

QDResult CTrustedCerts::loadLive(QDMemBlock& block) {
    QD_RETURN_IF_ERROR(loadText(kLiveText, block));
    return QDError::eNoError;
}

QDResult CTrustedCerts::loadTest(QDMemBlock& block) {
    QD_RETURN_IF_ERROR(loadText(kTestText, block));
    return QDError::eNoError;
}

}  // namespace linksec::stream::certs
