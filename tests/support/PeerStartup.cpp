#include "tests/support/PeerStartup.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qdtest {

uint16_t freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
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

bool startOnFreePort(const ChildProcess& process, const std::function<bool(uint16_t)>& startOn,
                     uint16_t& port) {
    for (int attempt = 0; attempt < kFreePortAttempts; ++attempt) {
        const uint16_t candidate = freeLoopbackPort();
        if (candidate != 0 && startOn(candidate)) {
            port = candidate;
            return true;
        }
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
    process.stop();
    return false;
}

}  // namespace qdtest
