/*
 * Feeds OpenSSL from the bound reader and sends its output to the bound writer. It fails when the
 * needed cursor is unbound and raises the progress flag only when bytes actually move.
 */
#include "sockets/linksec/stream/openssl/CIOCallback.h"

#include <algorithm>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/linksec/LinkSecPrefix.h"

namespace linksec::stream::openssl {

void CIOCallback::clear() {
    input_ = nullptr;
    output_ = nullptr;
}

bool CIOCallback::isInputConsumed() const {
    return input_ == nullptr || input_->getRemaining() == 0;
}

QDResult CIOCallback::read(uint8_t* buffer, uint32_t length, uint32_t& got) {
    // Zeroed first so that every failure reports no bytes read.
    got = 0;
    if (input_ == nullptr) {
        return LINKSEC_FAILURE(QDError::eUnexpected);
    }
    // The count is at most length, so narrowing back to uint32_t loses nothing; with 5 bytes left
    // and length 3, count is 3.
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(length, input_->getRemaining()));
    if (count == 0) {
        return QDError::eNoError;
    }
    const QDResultCode code = input_->readBytes(buffer, count);
    if (code != QDError::eNoError) {
        return QD_ERROR_RETURNED(code);
    }
    got = count;
    progress_ = true;
    return QDError::eNoError;
}

QDResult CIOCallback::write(const uint8_t* data, uint32_t length, uint32_t& written) {
    written = 0;
    if (output_ == nullptr) {
        return LINKSEC_FAILURE(QDError::eUnexpected);
    }
    if (length == 0) {
        return QDError::eNoError;
    }
    // The whole length goes in one writeBytes call; on failure written stays 0 and no progress is
    // marked.
    const QDResultCode code = output_->writeBytes(data, length);
    if (code != QDError::eNoError) {
        return QD_ERROR_RETURNED(code);
    }
    written = length;
    progress_ = true;
    return QDError::eNoError;
}

}  // namespace linksec::stream::openssl
