/*
 * Keeps the input entries in arrival order. appendData adds data entries, reportError and
 * reportClose add error entries, and shutdownInput cuts the queue down to a single error.
 * discardData drops data up to the first error, and frontError hands that error up to a read that
 * meets it.
 */
#include "sockets/jinet/websocket/JWebSocketInputQueue.h"

#include <utility>

#include "qdrt/core/QDResultCodeName.h"
#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

bool JWebSocketInputQueue::hasData() {
    return !_queue.empty();
}

void JWebSocketInputQueue::shutdownInput() {
    QDResult end(QDError::eUnexpected, "Socket shutdown for read");
    // The first queued error wins over the generic shutdown result. A read after shutdown
    // therefore still learns why the input ended, for example a peer's close queued behind two
    // data entries.
    for (const Entry& entry : _queue) {
        if (entry.result._isQDResultError()) {
            end = entry.result;
            break;
        }
    }
    _queue.clear();
    _queue.push_back(Entry{end, {}});
}

QDResult JWebSocketInputQueue::discardData() {
    // Stops at the first error entry, which stays queued so later reads keep meeting it; a queue
    // holding only data ends empty and answers eTimeout.
    while (!_queue.empty() && !_queue.front().result._isQDResultError()) {
        _queue.pop_front();
    }
    return _queue.empty() ? QDResult(QDError::eTimeout) : frontError();
}

void JWebSocketInputQueue::reportClose(const QDResult& reason) {
    QDResult closed(QDError::eEnd, "Socket closed");
    closed.appendText("because of (%d) \"%s\" in %s\n\t%s", static_cast<int>(reason.getCode()),
                      qdResultCodeName(reason.getCode()), QD_LOCATION_TEXT, reason.getText());
    _queue.push_back(Entry{closed, {}});
}

void JWebSocketInputQueue::reportError(const QDResult& error) {
    _queue.push_back(Entry{error, {}});
}

void JWebSocketInputQueue::appendData(JWebSocketPayload bytes) {
    _queue.push_back(Entry{QDError::eNoError, std::move(bytes)});
}

QDResult JWebSocketInputQueue::frontError() const {
    return QD_ERROR_RETURNED(_queue.front().result);
}

}  // namespace sockets::jinet
