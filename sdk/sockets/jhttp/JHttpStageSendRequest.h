// The stage that writes a request to the connection: it asks the connect manager for the
// connection, then pumps the request stream (head, then body) into it buffer by buffer as the
// connection takes bytes, and completes once the last byte has left every socket filter. An
// inactivity time-out (0: none) bounds silence: it is re-armed after the writes of each pump run,
// and its expiry gives the stage up. After cancel, or once the stage has ended, late notifications
// are ignored. A stage whose last step got its connection and ended may carry the next exchange
// after reset.
// Owns the request stream; shares the connection with the manager. Owned by a shared pointer
// before it starts; scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/JHttpConnectionRequest.h"
#include "sockets/jhttp/JHttpRequest.h"
#include "sockets/jscheduler/IAsyncSourceReader.h"
#include "sockets/jscheduler/IAsyncSourceReaderListener.h"
#include "sockets/jscheduler/ISocketConnectManager.h"
#include "sockets/jscheduler/ISocketConnectManagerListener.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/jscheduler/JAsyncBlockReader.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JStageBase.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"
#include "sockets/jscheduler/JWeakSelf.h"

namespace sockets::jhttp {

class JHttpStageSendRequest : public jscheduler::JStageBase,
                              public jscheduler::IAsyncSourceReaderListener,
                              public jscheduler::ISocketEvent,
                              public jscheduler::ISocketConnectManagerListener,
                              public jscheduler::JTimeoutHelperT<JHttpStageSendRequest>,
                              public std::enable_shared_from_this<JHttpStageSendRequest> {
public:
    using IScheduler = jscheduler::IScheduler;
    using ISocketConnectManagerPtr = jscheduler::ISocketConnectManagerPtr;
    using JSocketPtr = jscheduler::JSocketPtr;

    JHttpStageSendRequest() = default;
    JHttpStageSendRequest(const JHttpStageSendRequest&) = delete;
    JHttpStageSendRequest& operator=(const JHttpStageSendRequest&) = delete;
    ~JHttpStageSendRequest() override;

    // Builds the request stream (JHttpRequest::createStream, which completes the request's framing
    // fields in place); its failure is handed up.
    QDResult initialize(JHttpRequest& request);
    void setSocketManager(const ISocketConnectManagerPtr& manager) { socketManager_ = manager; }
    // Milliseconds of silence the stage bears; 0: no limit.
    void setIoTimeout(uint32_t ms) { ioTimeout_ = ms; }

    // Whether nobody can reach the stage from its last step any more, so that reset may ready it for
    // another exchange: the step got its connection (the manager tells a stage once) and ended, and
    // its stream was the head alone, which never calls back. False before the first start.
    bool isReusable() const { return !running_ && socket_ != nullptr && stream_ == head_; }
    // Back to the state as made, keeping the task of its time-out and the head's reader; for a
    // reusable stage only.
    void reset();

    // Tells the host it started, starts the stream, arms the inactivity time-out and asks the
    // manager for the connection. A stream that does not start fails the stage with its result.
    void start(IScheduler* scheduler) override;
    // Silences the stage: stops the time-out, the stream and watching the connection; the host is
    // not told.
    void cancel() override;

    // Nothing once the stage has ended; otherwise stop the time-out, the stream and watching the
    // connection, then tell the host.
    void notifyCompleted() override;
    void notifyFailed(QDResult result) override;
    void notifyCancelled() override;

    // The stream has data again: pump, when the connection is there.
    void handleDataAvailable() override;
    // The connection has room again: pump.
    void handleSocketEvent(const JSocketPtr& socket, uint32_t events) override;
    // Keeps the connection and pumps.
    void handleSocketConnected(const JSocketPtr& socket) override;
    void handleSocketConnectFailed(const QDResult& result) override;

protected:
    // The inactivity time-out expired: the stage gives up.
    void _onTimeout() override;

private:
    // Runs pump steps until one says stop.
    void pump();
    // Moves one buffer of the stream into the connection, or flushes once the stream has ended;
    // false when the pump must wait (or the stage has ended).
    bool pumpStep();
    // Flushes the filters once the stream has ended: completes at 1502, waits for room otherwise.
    bool flushStep();
    // Waits for the connection to take bytes: 4004 and the stage fails when the watch fails.
    void waitWritable();
    void stopWatching();
    void rearmInactivityTimer();
    // Stops the time-out, the stream and watching; false once the stage has ended.
    bool endStep();

    jscheduler::IAsyncSourceReaderPtr stream_;  // the whole request; empty until initialize
    // The head's part of stream_, or all of it without a body; kept from request to request, so that
    // the head of the next is written into its memory.
    std::shared_ptr<jscheduler::JAsyncBlockReader> head_;
    ISocketConnectManagerPtr socketManager_;
    // What the stream and the manager call back, made at the first start.
    jscheduler::JWeakSelfAs<jscheduler::IAsyncSourceReaderListener> streamListener_;
    jscheduler::JWeakSelfAs<jscheduler::ISocketConnectManagerListener> connectListener_;
    JSocketPtr socket_;                  // set when the connection is handed over
    JHttpConnectionRequest connection_;  // start's: one handed over inside it finds the time-out armed
    uint32_t ioTimeout_ = 0;             // ms; 0: none
    bool readerDone_ = false;            // the stream has ended: only flushing remains
    bool running_ = false;               // between start and the end of the step (or cancel)
    bool watching_ = false;              // the scheduler reports the connection's room to this stage
    bool wroteSinceArmed_ = false;       // a write succeeded after the time-out was last armed
};

}  // namespace sockets::jhttp
