/*
 * Discards the payload while reporting all of it as written.
 */
#include "sockets/jscheduler/JAsyncBufferDummyWriter.h"

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jscheduler {

QDResult JAsyncBufferDummyWriter::write(const JAsyncBufferPtr& buffer, uint64_t* written) {
    QD_CHECK_PARAMETER(buffer != nullptr && written != nullptr);
    *written = buffer->getDataLength();
    // The length is taken before consume, which also commits any prefix.
    QD_RETURN_IF_ERROR(buffer->consume(*written));
    return QDError::eNoError;
}

}  // namespace sockets::jscheduler
