// Test helper: a port on 127.0.0.1 (or another loopback address) that refuses connections for the
// helper's life. A socket holds it bound without listening, so that no listener of another program
// (a test running beside this one) can take the port and answer a connect the test expects refused,
// as it could take a port given up. A socket of this test may still listen on the same port
// (reusingSocket). For test programs only.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace sockets::jscheduler {

class JRefusingPort {
public:
    // On loopbackIpv4 (host order).
    explicit JRefusingPort(uint32_t loopbackIpv4 = INADDR_LOOPBACK) {
        holder_ = reusingSocket();
        sockaddr_in address = loopbackAddress(0, loopbackIpv4);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(holder_, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::getsockname(holder_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port = ntohs(address.sin_port);
    }
    ~JRefusingPort() { ::close(holder_); }
    JRefusingPort(const JRefusingPort&) = delete;
    JRefusingPort& operator=(const JRefusingPort&) = delete;

    // A TCP socket that may share its port with the holder.
    static int reusingSocket() {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        EXPECT_EQ(::setsockopt(socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on), 0);
        return socket;
    }
    static sockaddr_in loopbackAddress(uint16_t port, uint32_t loopbackIpv4 = INADDR_LOOPBACK) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(loopbackIpv4);
        address.sin_port = htons(port);
        return address;
    }

    uint16_t port = 0;  // 0 when it could not be held (a failed assertion)

private:
    int holder_ = -1;
};

}  // namespace sockets::jscheduler
