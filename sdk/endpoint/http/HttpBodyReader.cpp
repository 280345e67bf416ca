/*
 * Wraps every call into the host's content stream in HostCalls::runThrough with the door of the
 * reader's run. When the door is shut the stream is not touched, and the call answers 2007. The
 * stream's public codes are mapped back to result codes, and getBodyChunk sizes the caller's block
 * before and after the read.
 */
#include "endpoint/http/HttpBodyReader.h"

#include "endpoint/sdk/api/HostCalls.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "qdrt/core/QDResultMacros.h"

namespace endpoint::http {

using sdk::api::HostCalls;
using sdk::api::types::mapToResultCode;

namespace {

// Why a call into the stream was turned away at the host's door.
QDResult stoppedBeforeTheStream() {
    return QDResult(QDError::eNotInitialized, "Library stopped before the content stream was read",
                    QD_LOCATION);
}

}  // namespace

HttpBodyReader::HttpBodyReader(vantor::http::IHttpContentStream* stream) : stream_(stream) {}

QDResult HttpBodyReader::getTotalSize(uint64_t& size) {
    // Stays 0 unless the stream reports a fixed size, also when the door is shut.
    size = 0;
    bool fixed = false;
    if (!HostCalls::runThrough(door_, [&] {
            fixed = stream_->hasFixedSize();
            if (fixed) {
                size = stream_->totalSize();
            }
        })) {
        return stoppedBeforeTheStream();
    }
    // A stream without a fixed size answers eNotFound, so the session layer knows the length is
    // not known in advance.
    return fixed ? QDResult(QDError::eNoError) : QDResult(QDError::eNotFound);
}

QDResult HttpBodyReader::getBodyChunk(uint32_t maxBytes, QDMemBlock& chunk) {
    // The block is grown to maxBytes first so that the stream writes straight into it; if sizing
    // fails, the stream is never asked.
    QD_RETURN_IF_ERROR(chunk.setSize(maxBytes));
    size_t filled = 0;
    vantor::RCode code = vantor::kRCodeSuccess;
    if (!HostCalls::runThrough(door_,
                               [&] { code = stream_->getDataChunk(maxBytes, chunk.getData(), filled); })) {
        // Emptied so that a refused call leaves no bytes that look like content.
        QD_RETURN_IF_ERROR(chunk.setSize(0));
        return stoppedBeforeTheStream();
    }
    const QDResultCode answer = mapToResultCode(code);
    QDResult result = QDError::eNoError;
    // Any code above eNoError counts as a failure, the stream's own end included. The chunk is
    // still sized to whatever filled reports, for example 10 bytes if the stream filled 10 before
    // failing.
    if (answer > QDError::eNoError) {
        result = QD_ERROR_OCCURRED(answer);
    } else if (filled > maxBytes) {
        result = QDResult(QDError::eTooMany, "Content stream filled %zu bytes of %u at %s", filled,
                          static_cast<unsigned>(maxBytes), QD_LOCATION_TEXT);
        filled = 0;
    } else if (filled == 0) {
        result = QDError::eEnd;
    }
    QD_RETURN_IF_ERROR(chunk.setSize(filled));
    result.logInfo("%s, filled: %zu",
                   "virtual QDResult endpoint::http::HttpBodyReader::getBodyChunk(uint32, QDMemBlock &)",
                   filled);
    return result;
}

QDResult HttpBodyReader::rewind() {
    vantor::RCode code = vantor::kRCodeSuccess;
    if (!HostCalls::runThrough(door_, [&] { code = stream_->rewind(); })) {
        return stoppedBeforeTheStream();
    }
    // Only codes above eNoError are reported; every other code becomes a plain success.
    const QDResultCode answer = mapToResultCode(code);
    if (answer > QDError::eNoError) {
        return QD_ERROR_RETURNED(answer);
    }
    return QDError::eNoError;
}

}  // namespace endpoint::http
