/*
 * Turns a failure met inside a connector stage into the stage's own failure. Also writes a
 * protocol message in one call, so that a write the socket took only part of counts as a failure
 * rather than success.
 */
#include "sockets/jinet/connect/JStageFailure.h"

#include <string>
#include <utility>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

QDResult withStageLine(QDResult cause, QDResultCode category, const char* line) {
    if (!cause._isQDResultError()) {
        return cause;
    }
    // The cause's code fills the line before setCode replaces it, so eEnd under category 4003
    // reads "code=2014", not 4003.
    static_cast<void>(cause.appendText(line, static_cast<int>(cause.getCode())));
    cause.setCode(category);
    return cause;
}

QDResult writeInOnePiece(jscheduler::JSocket& socket, const uint8_t* data, size_t length) {
    uint64_t written = 0;
    QDResult result = socket.write(data, length, &written);
    if (result._isQDResultError()) {
        return result;
    }
    // For example, 3 of 10 bytes taken gives "Only 3 of 10 bytes sent".
    if (written < length) {
        const std::string text =
            "Only " + std::to_string(written) + " of " + std::to_string(length) + " bytes sent";
        return QDResult(QDError::eIOError, text.c_str(), QD_LOCATION);
    }
    return QDError::eNoError;
}

}  // namespace sockets::jinet
