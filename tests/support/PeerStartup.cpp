/*
 * Starts local test daemons on loopback ports. freeLoopbackPort gets a port from the kernel, and
 * startOnFreePort hands such ports to the caller's start function, retrying only while the child's
 * output reports the address as taken. startUntilReady launches a program and waits for its ready
 * text. waitUntilAccepting then polls with connections until the port really listens.
 */
#include "tests/support/PeerStartup.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace qdtest {

uint16_t freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    // The zeroed port 0 lets the kernel pick a free port, which getsockname reads back. The socket
    // is then closed, so the port is free only at this moment.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    uint16_t port = 0;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    (void)close(fd);
    return port;
}

bool waitUntilAccepting(uint16_t port, std::chrono::milliseconds wait) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        const int connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        // errno is saved before close, which may overwrite it.
        const int failure = errno;
        (void)close(fd);
        if (connected == 0) {
            return true;
        }
        // Refused: the port is bound but not yet listening.
        if (failure != ECONNREFUSED || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::yield();
    }
}

bool startOnFreePort(const ChildProcess& process, const std::function<bool(uint16_t)>& startOn,
                     uint16_t& port) {
    for (int attempt = 0; attempt < kFreePortAttempts; ++attempt) {
        const uint16_t candidate = freeLoopbackPort();
        if (candidate != 0 && startOn(candidate)) {
            port = candidate;
            return true;
        }
        // The output is checked after every failed attempt, a candidate of 0 included. Any failure
        // other than a taken address ends the attempts at once.
        if (process.output().find("Address already in use") == std::string::npos) {
            return false;
        }
    }
    return false;
}

bool startUntilReady(ChildProcess& process, const std::string& program,
                     const std::vector<std::string>& arguments, const std::string& readyNotice) {
    if (!process.start(program, arguments)) {
        return false;
    }
    if (process.waitForText(readyNotice)) {
        return true;
    }
    // A program that started but never printed the notice is stopped, so the next attempt starts
    // clean.
    process.stop();
    return false;
}

}  // namespace qdtest
