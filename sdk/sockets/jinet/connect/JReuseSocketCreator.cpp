/*
 * Makes stream sockets that are bound to the local address and port an existing socket had when
 * the creator was made. The base creator gives each socket reuse-port, and then this class binds
 * it. Any failure gives no socket.
 */
#include "sockets/jinet/connect/JReuseSocketCreator.h"

namespace sockets::jinet {

namespace {

// The bind to a local end that is already in use needs reuse-port on the new socket.
constexpr bool kReusePort = true;

jscheduler::JSocketAddress localAddressOf(const jscheduler::JSocketPtr& socket) {
    // Without a socket the address is empty, and every later bind to it fails.
    return socket != nullptr ? socket->getLocalAddress() : jscheduler::JSocketAddress();
}

}  // namespace

JReuseSocketCreator::JReuseSocketCreator(const jscheduler::JSocketPtr& existing)
    : JTcpSocketCreator(kReusePort), localAddress_(localAddressOf(existing)) {}

jscheduler::JSocketPtr JReuseSocketCreator::createSocket(int /*family*/) {
    // The remembered address sets the family, whatever the caller asked for.
    jscheduler::JSocketPtr socket = JTcpSocketCreator::createSocket(localAddress_.getFamily());
    if (socket == nullptr || socket->bind(localAddress_).getCode() != QDError::eNoError) {
        // The socket made for a failed bind is dropped here, and with it anything it holds.
        return nullptr;
    }
    return socket;
}

}  // namespace sockets::jinet
