// Test helper: a connected TCP pair on 127.0.0.1 whose near side is a library socket (as a channel
// holds it) and whose far side is a plain descriptor the test plays the server with. Loopback
// delivers as it sends, so what send wrote is readable on the near side once it returns. For test
// programs only, one thread.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "sockets/jscheduler/JSocket.h"

namespace comm::io::ffo::testing {

class LoopbackSocketPair {
public:
    LoopbackSocketPair() {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        EXPECT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(listen(listener, 1), 0);
        EXPECT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        EXPECT_EQ(near->createIPv4(true).getCode(), 2000u);
        EXPECT_EQ(near->connect("127.0.0.1", ntohs(address.sin_port), 5000).getCode(), 2000u);
        near->setOption(sockets::jscheduler::JSocket::eIoTimeout,
                        static_cast<int>(sockets::jscheduler::JSocket::kNoWait));
        far = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ::close(listener);
    }
    ~LoopbackSocketPair() {
        if (far >= 0) {
            ::close(far);
        }
    }
    LoopbackSocketPair(const LoopbackSocketPair&) = delete;
    LoopbackSocketPair& operator=(const LoopbackSocketPair&) = delete;

    void send(const std::string& bytes) {
        EXPECT_EQ(::send(far, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // What the near side wrote so far, without waiting.
    std::string received() {
        std::string bytes;
        char buffer[1024];
        ssize_t got = 0;
        while ((got = ::recv(far, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0) {
            bytes.append(buffer, static_cast<size_t>(got));
        }
        return bytes;
    }
    // Closes the far side: gracefully, or with a reset when abort.
    void hangUp(bool abort = false) {
        if (abort) {
            const linger reset{1, 0};
            setsockopt(far, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
        }
        ::close(far);
        far = -1;
    }

    const sockets::jscheduler::JSocketPtr near = std::make_shared<sockets::jscheduler::JSocket>();
    int far = -1;
};

}  // namespace comm::io::ffo::testing
