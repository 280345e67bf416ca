/*
 * Runs one connect attempt at a time as a small state machine. connect asks the address source to
 * resolve, and the source answers through handleIpv4Address, handleIpv6Address or
 * handleAddressFailure. startConnect then makes a socket and starts a non-blocking connect; when
 * that connect stays under way, handleSocketEvent finishes it once the scheduler reports the
 * socket. An attempt's outcome reaches its listener through succeed or fail, which set state_,
 * take the listener so it is told once, and withdraw the socket from the monitor. connectFailed
 * sits in front of fail and restarts resolution when the source falls back to another address.
 * state_, socket_ and watching_ are shared by all these paths.
 */
#include "sockets/jscheduler/JSocketConnectManager.h"

#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/IScheduler.h"

namespace sockets::jscheduler {

JSocketConnectManager::~JSocketConnectManager() {
    // The scheduler only points at its listeners: it must not report to a manager that has gone.
    stopWatching();
}

// Passkey is private, so a manager can only come from here, already owned by a shared_ptr;
// weak_from_this in startResolve would hand the source an empty pointer otherwise.
QDResult JSocketConnectManager::create(std::shared_ptr<ISocketConnectManager>& out) {
    try {
        out = std::make_shared<JSocketConnectManager>(Passkey{});
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

// Only stores the target: the source is read when resolution starts, restarts or falls back, and
// the port when an address arrives, so a change made during an attempt reaches its later steps.
void JSocketConnectManager::setTarget(const IAddressSourcePtr& source, uint16_t port) {
    source_ = source;
    port_ = port;
}

void JSocketConnectManager::connect(IScheduler* scheduler,
                                    const std::weak_ptr<ISocketConnectManagerListener>& listener) {
    // A standing attempt answers the new caller directly and keeps listener_ as it is, so a second
    // caller never displaces the listener of an attempt under way.
    if (hasStandingAttempt()) {
        answerFromStandingAttempt(listener.lock());
        return;
    }
    // Stored before the checks below, because fail reports through listener_; failure_ is cleared
    // so that it only ever describes this attempt.
    scheduler_ = scheduler;
    listener_ = listener;
    failure_ = QDResult();
    if (source_ == nullptr || scheduler == nullptr) {
        fail(QDResult(QDError::eBadState, "No address source or scheduler", QD_LOCATION));
        return;
    }
    startResolve();
}

void JSocketConnectManager::closeSocket() {
    // Withdraws the socket first, while socket_ still names the watched socket, since stopWatching
    // reads socket_.
    stopWatching();
    if (socket_ != nullptr) {
        socket_->close();
        socket_.reset();
    }
    // Idle makes hasStandingAttempt false, and the state checks in the address and event handlers
    // then ignore late answers for the old attempt.
    state_ = State::eIdle;
}

void JSocketConnectManager::releaseSocket() {
    // Only a connected socket is handed over; succeed has already withdrawn it from the monitor,
    // so the pointer can be dropped without closing it.
    if (state_ == State::eConnected) {
        socket_.reset();
        state_ = State::eIdle;
    }
}

void JSocketConnectManager::abort() {
    // Cancelling the source and clearing listener_ before closeSocket means neither a late address
    // nor the end of the attempt reaches the old listener.
    if (source_ != nullptr) {
        source_->cancel();
    }
    listener_.reset();
    closeSocket();
}

void JSocketConnectManager::handleIpv4Address(IPV4 address) {
    // Answers are taken only while a look-up is awaited; after a fallback, startResolve sets
    // eResolving again, so the next address is accepted too.
    if (state_ == State::eResolving) {
        startConnect(JSocketAddress(address, port_));
    }
}

void JSocketConnectManager::handleIpv6Address(const IPV6& address) {
    if (state_ == State::eResolving) {
        startConnect(JSocketAddress(address, port_));
    }
}

void JSocketConnectManager::handleAddressFailure(const QDResult& cause) {
    if (state_ != State::eResolving) {
        return;
    }
    // Wrapping keeps the cause's text first, with the new line added after it, as in "Cannot
    // resolve at here\n\tFailed to obtain target address".
    if (cause._isQDResultError()) {
        fail(QDResult(cause, QDError::eIncomplete, "Failed to obtain target address", QD_LOCATION));
    } else {
        // A failure must never reach the stage as a success code.
        fail(QDResult(QDError::eIncomplete, "Failed to obtain target address", QD_LOCATION));
    }
}

void JSocketConnectManager::handleSocketEvent(const JSocketPtr& socket, uint32_t events) {
    // Drops events that arrive outside a connect under way, and events for any socket other than
    // the current attempt's.
    if (state_ != State::eConnecting || socket != socket_) {
        return;
    }
    // Read before anything else looks at the socket: reading the pending error clears it.
    const QDResult failure(QDNetworkError::eConnectError, "Connect failed, code=%d",
                           static_cast<int>(socket_->getOption(JSocket::ePendingError)));
    // An exception ends the attempt as a failure. Without the write or exception bit, nothing
    // happens and the watch goes on.
    if ((events & eException) != 0) {
        connectFailed(failure);
    } else if ((events & eWrite) != 0) {
        // Writable alone does not mean connected, because a refused non-blocking connect also
        // turns writable; so the socket is asked, without waiting, whether it connected.
        if (socket_->waitConnected(JSocket::kNoWait).getCode() == QDError::eNoError) {
            succeed();
        } else {
            connectFailed(failure);
        }
    }
}

bool JSocketConnectManager::hasStandingAttempt() const {
    // Example: a failed address look-up or socket creation leaves socket_ empty, so the next
    // connect starts over; a refused connect keeps its socket, so the next connect hears the same
    // failure without a new resolve.
    return state_ == State::eResolving || state_ == State::eConnecting || state_ == State::eConnected ||
           (state_ == State::eFailed && socket_ != nullptr);
}

void JSocketConnectManager::answerFromStandingAttempt(
    const std::shared_ptr<ISocketConnectManagerListener>& listener) const {
    if (listener == nullptr) {
        return;
    }
    if (state_ == State::eConnected) {
        listener->handleSocketConnected(socket_);
    } else if (state_ == State::eFailed) {
        // Its socket is dead: reporting it as connected would hand the stage a broken connection.
        listener->handleSocketConnectFailed(failure_);
    } else {
        listener->handleSocketConnectFailed(
            QDResult(QDError::eBadState, "Connect already under way", QD_LOCATION));
    }
}

void JSocketConnectManager::startResolve() {
    // Set before resolve because the source may answer inside resolve itself, and
    // handleIpv4Address accepts an answer only in eResolving.
    state_ = State::eResolving;
    source_->resolve(scheduler_, weak_from_this());
}

void JSocketConnectManager::startConnect(const JSocketAddress& address) {
    socket_ = creator_ != nullptr ? creator_->createSocket(address.getFamily()) : nullptr;
    if (socket_ == nullptr) {
        // A system without sockets of this family may have the other one.
        connectFailed(QDResult(QDError::eNullPointer, "Socket creation failed", QD_LOCATION));
        return;
    }
    // Flags are added before connect so that they apply to the connect itself.
    socket_->addFlags(socketFlags_);
    QDResult connected = socket_->connect(address, JSocket::kNoWait);
    switch (connected.getCode()) {
        case QDError::eNoError:
            succeed();
            return;
        // Because connect was called with kNoWait, eTimeout is taken to mean the connect is still
        // under way; it is then finished through the monitor.
        case QDError::eTimeout: {
            state_ = State::eConnecting;
            const QDResult watched = socket_->monitor(scheduler_, eWrite | eException, this);
            if (watched._isQDResultError()) {
                connectFailed(QDResult(watched, QDNetworkError::eConnectError, QD_LOCATION));
                return;
            }
            // Set only after the monitor accepted the socket, so stopWatching never withdraws a
            // socket that was never watched.
            watching_ = true;
            return;
        }
        default:
            // The text takes getCode before setCode replaces it, so it keeps the socket's own
            // code.
            static_cast<void>(connected.appendText("Socket connect failed, code=%u", connected.getCode()));
            connected.setCode(QDNetworkError::eConnectError);
            connectFailed(connected);
            return;
    }
}

void JSocketConnectManager::connectFailed(const QDResult& result) {
    // The source is asked for another address only after a connect failure; address failures go
    // straight to fail.
    if (source_ == nullptr || !source_->fallBack()) {
        fail(result);
        return;
    }
    result.logInfo("Connect failed: trying the target's other address");
    // The old socket is withdrawn and closed before the new resolve, while listener_ is kept, so
    // only the last address's outcome is reported.
    stopWatching();
    if (socket_ != nullptr) {
        socket_->close();
        socket_.reset();
    }
    startResolve();
}

void JSocketConnectManager::succeed() {
    // The state is set before the listener is told, so a connect made from inside the callback is
    // answered from this attempt.
    state_ = State::eConnected;
    // The listener is taken before it is called, so a re-entrant path cannot tell it a second
    // time.
    const std::shared_ptr<ISocketConnectManagerListener> listener = takeListener();
    stopWatching();
    if (listener != nullptr) {
        listener->handleSocketConnected(socket_);
    }
}

void JSocketConnectManager::fail(const QDResult& result) {
    state_ = State::eFailed;
    // Kept so that a later connect can repeat this failure while socket_ is still held.
    failure_ = result;
    const std::shared_ptr<ISocketConnectManagerListener> listener = takeListener();
    stopWatching();
    if (listener != nullptr) {
        listener->handleSocketConnectFailed(result);
    }
}

void JSocketConnectManager::stopWatching() {
    if (!watching_) {
        return;
    }
    // Every caller runs this before dropping socket_, so socket_ is still the watched socket here.
    watching_ = false;
    // Withdrawing a watched socket cannot fail; nothing is left to undo if it did.
    static_cast<void>(socket_->monitor(scheduler_, 0, nullptr));
}

std::shared_ptr<ISocketConnectManagerListener> JSocketConnectManager::takeListener() {
    // Locked before the reset; the result is empty when the listener has already gone, and that
    // listener is then simply not told.
    std::shared_ptr<ISocketConnectManagerListener> listener = listener_.lock();
    listener_.reset();
    return listener;
}

}  // namespace sockets::jscheduler
