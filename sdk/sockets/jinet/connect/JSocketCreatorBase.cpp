#include "sockets/jinet/connect/JSocketCreatorBase.h"

#include <new>

namespace sockets::jinet {

using jscheduler::JSocket;
using jscheduler::JSocketPtr;

JSocketCreatorBase::JSocketCreatorBase(bool stream, bool reusePort)
    : stream_(stream), reusePort_(reusePort) {}

JSocketPtr JSocketCreatorBase::createSocket(int family) {
    JSocketPtr socket(new (std::nothrow) JSocket());
    if (socket == nullptr) {
        return nullptr;
    }
    if (ioMonitorFactory_ != nullptr) {
        // Set before the descriptor, so the monitor sees it made and every byte that crosses it.
        const std::shared_ptr<jscheduler::ISocketIoMonitor> monitor = ioMonitorFactory_->createIoMonitor();
        if (monitor != nullptr) {
            socket->setIoMonitor(monitor);
        }
    }
    // The connect manager turns the empty pointer into its own failure; this one is not passed on.
    if (socket->create(family, stream_).getCode() != QDError::eNoError) {
        return nullptr;
    }
    if (stream_) {
        socket->setOption(JSocket::eNoDelay, 1);
        socket->setOption(JSocket::eKeepAlive, 1);
    }
    if (reusePort_) {
        socket->setOption(JSocket::eReusePort, 1);
    }
    socket->setOption(JSocket::eIoTimeout, static_cast<int>(JSocket::kNoWait));
    return socket;
}

}  // namespace sockets::jinet
