/*
 * Turns a peer's close status into a result through one table, checks which statuses a peer may
 * send, and makes the result of a connection that drops without a close frame.
 */
#include "sockets/jinet/websocket/JWebSocketCloseCodes.h"

namespace sockets::jinet {

namespace {

// One row of the table: a status and the result code that ends the input.
struct CloseReasonEntry {
    uint16_t statusCode;  // as the peer sent it
    QDResultCode code;    // of the result that ends the input
};

// clang-format off
constexpr CloseReasonEntry kCloseReasons[] = {
    {1000, QDError::eEnd},
    {1001, QDError::eBadState},
    {1002, QDError::eBadProtocol},
    {1003, QDError::eBadFormat},
    {1007, QDError::eBadSequence},
    {1008, QDError::eVerifyFailed},
    {1009, QDError::eTooLong},
    {1010, QDError::eBadProtocol},
    {1011, QDError::eUnexpected},
};
// clang-format on

}  // namespace

QDResult webSocketCloseReason(uint16_t statusCode) {
    // 0 stands for a close frame without a status, which is kept apart from the unlisted statuses.
    if (statusCode == 0) {
        return QDResult(QDError::eSomeError, "WebSocket closed by peer with no close reason");
    }
    // A linear search over the nine rows. A status absent from the table, such as 4000, falls
    // through to 2001 even though a peer may send it.
    for (const CloseReasonEntry& entry : kCloseReasons) {
        if (entry.statusCode == statusCode) {
            return QDResult(entry.code, "WebSocket closed by peer with reason=%u", unsigned{statusCode});
        }
    }
    return QDResult(QDError::eSomeError, "WebSocket closed by peer with unexpected reason=%u",
                    unsigned{statusCode});
}

// Three closed ranges; the gaps 1004-1006, 1015-2999 and 5000 upward are refused.
bool isWebSocketCloseStatusAllowed(uint16_t statusCode) {
    return (statusCode >= 1000 && statusCode <= 1003) || (statusCode >= 1007 && statusCode <= 1014) ||
           (statusCode >= 3000 && statusCode <= 4999);
}

QDResult webSocketAbnormalEnd() {
    return QDResult(QDError::eIncomplete, "WebSocket connection dropped without a close frame");
}

}  // namespace sockets::jinet
