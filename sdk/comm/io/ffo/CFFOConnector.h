// The one thread ("FFOConnectThread") that opens every fast-failover channel: other threads queue
// connect requests; the thread takes them one at a time, first in first out, connects through the
// request's provider, runs the handshake and tells the request's callback the outcome (the callback
// runs on this thread and may queue or cancel requests). Owned by the fast-failover main object,
// which starts it by constructing it and stops it before it goes.
//
// The handshake, client side: the 38 bytes "JEDI request=ffo&jedi=100 HTTP/1.0\r\n\r\n", then the
// server's one answer line (see FFOHandshakeReply), then, when accepted, whatever the server sent
// behind it is read and dropped without waiting; from then on the channel carries the groups'
// 4-byte units.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "comm/io/ffo/JediProviderAdapter.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDEvent.h"
#include "qdrt/threads/QDThread.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jscheduler/JSocket.h"

namespace comm::io::ffo {

class IFFOConnectCallback;

// QDThread already makes the class non-copyable.
class CFFOConnector : private QDThread {
public:
    // How long a request may block the thread, and how much it drains.
    struct Limits {
        uint32_t connectWaitMs = 10000;  // the provider's connect
        uint32_t replyWaitMs = 10000;    // the server's answer line
        // Bytes read behind an accepted answer before the server counts as flooding the channel.
        uint32_t drainLimitBytes = 64 * 1024;
    };

    // One queued connect; made by connect and never changed. Shared by the queue and the thread.
    class ConnectRequest {
    public:
        ConnectRequest(const QDString& key, const QDString& address, JediProviderAdapterPtr provider,
                       std::shared_ptr<IFFOConnectCallback> callback, const Limits& limits,
                       const std::atomic<bool>* stopping);

        // Connects, runs the handshake and calls the callback once with the outcome; on the connector
        // thread only.
        void execute() const;

        const QDString key;      // the channel's ISP label within its group
        const QDString address;  // the address connected to, as log lines show it
        const JediProviderAdapterPtr _provider;
        const std::shared_ptr<IFFOConnectCallback> callback;

    private:
        // The steps up to an accepted, drained handshake: 2000 with socket, cookie and wait set, or
        // the failure (cookie and wait as far as the answer gave them).
        QDResult handshake(sockets::jscheduler::JSocketPtr& socket, int32_t& cookie, int32_t& wait) const;
        // Waits for the answer within the reply wait, ending early once a stop is asked for (2028).
        QDResult waitForAnswer(sockets::jscheduler::JSocket& socket) const;
        // Reads and drops what the server sent behind an accepted answer.
        QDResult drain(sockets::jscheduler::JSocket& socket) const;

        const Limits limits_;
        const std::atomic<bool>* const stopping_;  // the connector's stop flag; outlives the request's run
    };
    using ConnectRequestPtr = std::shared_ptr<ConnectRequest>;

    // Starts the thread, with the default limits or the given ones; a start failure is not reported
    // (the requests then never run).
    CFFOConnector();
    explicit CFFOConnector(const Limits& limits);
    // Stops the thread as stop does, then drops the requests still queued without running them.
    ~CFFOConnector() override;

    // Queues a connect of key's channel to address through provider, told to callback: 2000; 2021
    // without a provider (nothing queued); 2004 when the request cannot be made. Any thread.
    QDResult connect(const QDString& key, const QDString& address, const JediProviderAdapterPtr& provider,
                     const std::shared_ptr<IFFOConnectCallback>& callback);
    // Drops every queued request whose callback is callback; the others keep their order. A request
    // being executed still reports. Any thread.
    void cancel(const std::shared_ptr<IFFOConnectCallback>& callback);
    // Asks the thread to stop (a connect or answer wait under way ends at once) and waits for it
    // without limit. Not on the connector thread.
    void stop();

private:
    QDResult run() override;
    QDResult requestStop() override;
    // The first queued request, removed from the queue; empty when there is none.
    ConnectRequestPtr takeRequest();

    const Limits limits_;
    std::deque<ConnectRequestPtr> queue_;  // guarded by queueLock_
    QDThreadMutex queueLock_;
    // Set for every queued request and for the stop request; auto-reset.
    QDEvent requestEvent_{"FFOConnectRequest", 0, 0};
    // Set by the stop request; read by the requests' waits, which end on it.
    std::atomic<bool> stopping_{false};
};

}  // namespace comm::io::ffo
