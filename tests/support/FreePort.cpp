/*
 * Gets a free port from the kernel. It retries a peer's start on fresh ports while the peer's
 * output says the port was taken in the meantime.
 */
#include "tests/support/FreePort.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace qdtest {

namespace {

// Ports tried before giving up.
constexpr int kPortAttempts = 5;
constexpr char kPortTaken[] = "Address already in use";

}  // namespace

uint16_t freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // Binding with port 0 lets the kernel choose a port, and getsockname reads that choice back.
    // Closing the socket leaves the port unreserved.
    uint16_t port = 0;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    (void)close(fd);
    return port;
}

uint16_t startOnFreePort(const ChildProcess& process, const std::function<bool(uint16_t)>& startOn) {
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        const uint16_t port = freeLoopbackPort();
        if (port != 0 && startOn(port)) {
            return port;
        }
        // Any other failure, or having no port at all, would fail again on another port, so the
        // loop gives up.
        if (process.output().find(kPortTaken) == std::string::npos) {
            return 0;
        }
    }
    return 0;
}

}  // namespace qdtest
