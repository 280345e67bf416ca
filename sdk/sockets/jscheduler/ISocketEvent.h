// The readiness callback of a monitored socket (IScheduler::monitorSocket). Implemented by the
// objects that own a socket's protocol work; the scheduler holds the listener by raw pointer and
// does not own it, so a listener withdraws its sockets before it is destroyed. Called on the
// scheduler's thread, in the readiness phase of a pass.
#pragma once

#include <cstdint>
#include <memory>

namespace sockets::jscheduler {

class JSocket;

class ISocketEvent {
public:
    // The event bits, the same in requests and in reports.
    enum Event : uint32_t {
        eWrite = 1,      // writable: a connect has finished, or there is room to send
        eRead = 2,       // readable: data, end of stream or a pending error
        eException = 4,  // an exceptional condition (urgent data)
    };

    virtual ~ISocketEvent() = default;

    // The socket is ready for the events given (bits of Event). The reference stays valid for the
    // whole call even when the listener withdraws the socket from the scheduler meanwhile.
    virtual void handleSocketEvent(const std::shared_ptr<JSocket>& socket, uint32_t events) = 0;
};

}  // namespace sockets::jscheduler
