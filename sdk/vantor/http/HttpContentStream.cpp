/*
 * Puts a host's VTRHttpContentStream behind the public content stream, with every delegate call
 * made inside the boundary guard. hasFixedSize and totalSize start from false and 0, and those
 * stay the answer whenever the guarded call ends without assigning. getDataChunk checks the
 * caller's buffer, asks the delegate for one chunk and copies it in. rewind turns a delegate error
 * into a public code.
 */
#include "vantor/http/HttpContentStream.h"

#include <vantor/foundation/RCode.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "endpoint/sdk/api/BoundaryGuard.h"
#include "vantor/objc/VTRError.h"

namespace vantor::http {

HttpContentStream::HttpContentStream(std::shared_ptr<objc::VTRHttpContentStream> delegate)
    : _delegate(std::move(delegate)) {}

bool HttpContentStream::hasFixedSize() {
    bool fixed = false;
    endpoint::sdk::api::guardVoidCall("VTRHttpContentStream::hasFixedSize",
                                      [&] { fixed = _delegate->hasFixedSize(); });
    return fixed;
}

uint64_t HttpContentStream::totalSize() {
    uint64_t size = 0;
    endpoint::sdk::api::guardVoidCall("VTRHttpContentStream::totalSize",
                                      [&] { size = _delegate->totalSize(); });
    return size;
}

RCode HttpContentStream::getDataChunk(size_t maxSize, void* data, size_t& filled) {
    // A programming error of the reader; a public stream answers a code only, not its text.
    if (maxSize == 0 || data == nullptr) {
        return kRCodeInvalidParameter;
    }
    return endpoint::sdk::api::guardCall("VTRHttpContentStream::getDataChunk", [&] {
        std::optional<std::vector<uint8_t>> chunk;
        // The delegate answers twice: once with a count and once with the chunk itself. The two
        // can disagree, so the checks below look at both.
        const size_t count = _delegate->getDataChunk(maxSize, chunk);
        // Any of these, such as a zero count, no chunk, or an empty chunk, means the body is done.
        // filled is set to 0 so the caller never reads a stale length.
        if (count == 0 || !chunk.has_value() || chunk->empty()) {
            filled = 0;
            return kRCodeEnd;
        }
        // For example, a maxSize of 4 with a 6-byte chunk, or with a count of 6, is refused
        // outright rather than cut down to 4.
        if (count > maxSize || chunk->size() > maxSize) {
            return kRCodeTooMany;
        }
        // The smaller of the two is copied, so a count of 5 over a 3-byte chunk copies 3 bytes and
        // never reads past the vector.
        filled = std::min(count, chunk->size());
        std::memcpy(data, chunk->data(), filled);
        return kRCodeSuccess;
    });
}

RCode HttpContentStream::rewind() {
    return endpoint::sdk::api::guardCall("VTRHttpContentStream::rewind", [&] {
        std::shared_ptr<objc::Error> error;
        _delegate->rewind(&error);
        if (error == nullptr) {
            return kRCodeSuccess;
        }
        const RCode code = objc::VTRError::resultWithNSError(error);
        // resultWithNSError may give a code that isError does not count as a failure. Since the
        // delegate did report an error, such a code is not passed on as is.
        return foundation::isError(static_cast<int>(code)) ? code : kRCodeInternalError;
    });
}

}  // namespace vantor::http
