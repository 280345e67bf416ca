// How every socket of the connection layer is set up: a connect manager asks its creator for a
// fresh socket per attempt, and gets one of the family asked for, stream or datagram, with the TCP
// options (no delay, keep-alive) on stream sockets, the reuse-port option when the creator has it,
// its own I/O monitor from the factory when one is set, and the poll-mode I/O wait (kNoWait).
// Shared by the connect managers that use it; holds the monitor factory by shared pointer.
#pragma once

#include <memory>

#include "sockets/jinet/interface/ISocketIoMonitorFactory.h"
#include "sockets/jscheduler/IJSocketCreator.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jinet {

class JSocketCreatorBase : public jscheduler::IJSocketCreator {
public:
    // No I/O monitor factory.
    JSocketCreatorBase(bool stream, bool reusePort);
    JSocketCreatorBase(const JSocketCreatorBase&) = delete;
    JSocketCreatorBase& operator=(const JSocketCreatorBase&) = delete;

    // Replaces an earlier factory; empty gives the sockets no monitor.
    void setIoMonitorFactory(const ISocketIoMonitorFactoryPtr& factory) { ioMonitorFactory_ = factory; }

    // A new socket of family (AF_INET or AF_INET6) set up as above; empty when it cannot be
    // allocated or its descriptor cannot be made (the connect manager reports that).
    jscheduler::JSocketPtr createSocket(int family) override;

private:
    const bool stream_;                            // TCP rather than UDP
    const bool reusePort_;                         // SO_REUSEPORT on every new socket
    ISocketIoMonitorFactoryPtr ioMonitorFactory_;  // may be empty
};

}  // namespace sockets::jinet
