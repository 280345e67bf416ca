// The connect manager of new connections: obtains the target address from an address source, has
// a socket creator make a socket of its family, starts a non-blocking connect and, while it is under
// way, watches the socket in the scheduler's readiness monitor until it is writable. When the connect
// to the address fails and the source has another address for the target (IAddressSource::fallBack),
// the attempt goes on with that one; the listener hears only the attempt's last outcome.
//
// Always held by a shared pointer (create); hands the address source and the scheduler weak or raw
// references to itself and withdraws its socket from the monitor before it goes. Owns the socket of
// the current attempt, which stays after the attempt until closeSocket, abort, releaseSocket or
// destruction; shares the address source and the creator; holds the listener weakly and the
// scheduler by raw pointer (it must outlive the manager). All calls, those of the source included, on the
// scheduler thread of connect; nothing is locked.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IAddressTarget.h"
#include "sockets/jscheduler/IJSocketCreator.h"
#include "sockets/jscheduler/ISocketConnectManager.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JSocketAddress.h"

namespace sockets::jscheduler {

class JSocketConnectManager : public ISocketConnectManager,
                              public IAddressTarget,
                              public ISocketEvent,
                              public std::enable_shared_from_this<JSocketConnectManager> {
    struct Passkey {};

public:
    // A new manager in out: 2000, or 2004 "Error returned" with out unchanged when no memory can be
    // had.
    static QDResult create(std::shared_ptr<ISocketConnectManager>& out);

    // For create only.
    explicit JSocketConnectManager(Passkey /*unused*/) {}
    JSocketConnectManager(const JSocketConnectManager&) = delete;
    JSocketConnectManager& operator=(const JSocketConnectManager&) = delete;
    // Stops watching the socket when an attempt is still under way.
    ~JSocketConnectManager() override;

    void setSocketCreator(std::shared_ptr<IJSocketCreator> creator) { creator_ = std::move(creator); }
    // The bits added with addSocketFlags (the connect director reads the paths taken from it).
    uint32_t getSocketFlags() const { return socketFlags_; }
    // The socket of the last attempt, connected or not; empty before one or after closeSocket.
    const JSocketPtr& getSocket() const { return socket_; }

    void setTarget(const IAddressSourcePtr& source, uint16_t port) override;
    void addSocketFlags(uint32_t bits) override { socketFlags_ |= bits; }
    // After a successful attempt, tells the listener of the same socket at once (inside this call).
    // After a failed one whose socket is still held, tells it the same failure again. While an
    // attempt is under way, fails the new listener with 2035 "Connect already under way" and lets
    // the attempt go on. Otherwise starts an attempt: the listener hears, once, handleSocketConnected
    // or handleSocketConnectFailed with the failure of the last address tried:
    // - 2002 "Socket creation failed" when the creator made no socket;
    // - 4002 with "Socket connect failed, code=<code>" added to the socket's result when the system
    //   refused at once;
    // - 4002 with the monitor's failure when the socket cannot be watched;
    // - 4002 "Connect failed, code=<system error number>" when the connect failed later;
    // - 2013 with "Failed to obtain target address" added to the source's failure;
    // - 2035 when no address source or no scheduler is given.
    void connect(IScheduler* scheduler,
                 const std::weak_ptr<ISocketConnectManagerListener>& listener) override;
    // Stops watching the socket, closes and drops it; the next connect starts a new attempt to the
    // same target. The listener of an attempt under way is not told.
    void closeSocket() override;
    // Cancels the source, stops watching the socket, forgets the listener (it is not told), closes
    // and drops the socket.
    void abort() override;
    // Hands the socket of a successful attempt to its new owner: drops it without closing it, so
    // that the next connect starts a new attempt and leaves it alone. Nothing otherwise.
    void releaseSocket();

    // The source's answers; an answer that comes when no look-up is awaited is ignored.
    void handleIpv4Address(IPV4 address) override;
    void handleIpv6Address(const IPV6& address) override;
    void handleAddressFailure(const QDResult& cause) override;

    // The readiness of the socket being connected: exceptional or writable ends the attempt.
    void handleSocketEvent(const JSocketPtr& socket, uint32_t events) override;

private:
    enum class State {
        eIdle,        // no attempt, or the last one was closed or aborted
        eResolving,   // waiting for the source's answer
        eConnecting,  // the connect is under way and the socket watched
        eConnected,   // the last attempt succeeded
        eFailed,      // the last attempt failed; failure_ says how
    };

    // Whether connect answers from the last attempt rather than starting one: it is under way,
    // succeeded, or failed with its socket still held.
    bool hasStandingAttempt() const;
    void answerFromStandingAttempt(const std::shared_ptr<ISocketConnectManagerListener>& listener) const;
    void startResolve();
    void startConnect(const JSocketAddress& address);
    // The connect to the source's address failed with result: on to the source's next address
    // when it has one, else the attempt fails with result.
    void connectFailed(const QDResult& result);
    void succeed();
    void fail(const QDResult& result);
    // Withdraws the socket from the scheduler when it is watched.
    void stopWatching();
    // Empties the stored listener and returns the party it pointed at (empty when it has gone).
    std::shared_ptr<ISocketConnectManagerListener> takeListener();

    uint32_t socketFlags_ = 0;                               // bits or-ed into every socket made; 0 at start
    IAddressSourcePtr source_;                               // empty until setTarget
    uint16_t port_ = 0;                                      // target port, host order
    std::shared_ptr<IJSocketCreator> creator_;               // empty until setSocketCreator
    JSocketPtr socket_;                                      // the socket of the last attempt; empty at start
    IScheduler* scheduler_ = nullptr;                        // the scheduler of the last attempt; not owned
    std::weak_ptr<ISocketConnectManagerListener> listener_;  // emptied before it is told
    State state_ = State::eIdle;
    QDResult failure_;       // how the last attempt failed, while state_ is eFailed
    bool watching_ = false;  // the scheduler watches socket_ for this manager
};

}  // namespace sockets::jscheduler
