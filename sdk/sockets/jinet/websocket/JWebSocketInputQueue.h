// What the two input collectors share: the queue of entries that reads take from, first in, first
// out. A data entry holds bytes, shared with the block they arrived in; an error entry holds the result that
// ended the input (the peer's close, a refused frame, a shutdown) and, once at the front, answers every read.
// The collectors add their own read and their own way of taking data. Owns the queued blocks; used on the
// socket's scheduler thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/IWebSocketInputDataSource.h"
#include "sockets/jinet/websocket/IWebSocketInputErrorHandler.h"
#include "sockets/jinet/websocket/JWebSocketPayload.h"

namespace sockets::jinet {

class JWebSocketInputQueue : public IWebSocketInputDataSource, public IWebSocketInputErrorHandler {
public:
    // True while any entry is queued.
    bool hasData() override;
    // Keeps the first error entry (or makes 2020 "Socket shutdown for read") as the only entry.
    void shutdownInput() override;
    QDResult discardData() override;
    // Queues 2014 "Socket closed" with the reason attached as its cause.
    void reportClose(const QDResult& reason) override;
    // Queues the error.
    void reportError(const QDResult& error) override;

protected:
    struct Entry {
        QDResult result;  // success for data, else the error that ended the input
        // The bytes not yet read out, inside a block the entry shares; empty for an error.
        JWebSocketPayload bytes;
    };

    void appendData(JWebSocketPayload bytes);
    // The front entry's error handed up, for a read that meets it.
    QDResult frontError() const;

    std::deque<Entry> _queue;  // the entries in arrival order
};

}  // namespace sockets::jinet
