// Test helper: real TCP connections on 127.0.0.1 between JSockets, and the means to act as their
// peer. Each step that fails records a test failure; a test asserts on the pair it gets back. For
// test programs only.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <string>

#include "sockets/jscheduler/JSocket.h"

namespace sockets::jscheduler {

// How long the helper's own waits may take before a test counts as failed; never reached when the
// system works, so no result depends on it.
constexpr uint32_t kLoopbackPatienceMs = 10000;
// 127.0.0.1 in network order.
inline const IPV4 kLoopbackAddress = htonl(INADDR_LOOPBACK);

struct JLoopbackPair {
    JSocketPtr client;  // connected, never waits (JSocket::kNoWait)
    JSocketPtr server;  // accepted, never waits
};

class JLoopback {
public:
    // A TCP socket listening on 127.0.0.1 at a port the system chose; accept waits up to the
    // helper's patience.
    static JSocketPtr listen(int backlog = 16) {
        auto listener = std::make_shared<JSocket>();
        EXPECT_EQ(listener->createIPv4(true).getCode(), 2000u);
        EXPECT_EQ(listener->bind(JSocketAddress(kLoopbackAddress, 0)).getCode(), 2000u);
        EXPECT_EQ(listener->listen(backlog).getCode(), 2000u);
        listener->setOption(JSocket::eIoTimeout, static_cast<int>(kLoopbackPatienceMs));
        return listener;
    }

    // The address a listener accepts on.
    static JSocketAddress addressOf(const JSocket& listener) { return listener.getLocalAddress(); }

    // A connected pair over a listener of its own.
    static JLoopbackPair connect() {
        const JSocketPtr listener = listen();
        return connect(*listener);
    }

    static JLoopbackPair connect(JSocket& listener) {
        JLoopbackPair pair{std::make_shared<JSocket>(), std::make_shared<JSocket>()};
        EXPECT_EQ(pair.client->createIPv4(true).getCode(), 2000u);
        EXPECT_EQ(pair.client->connect(addressOf(listener), kLoopbackPatienceMs).getCode(), 2000u);
        // The listener's port may be one that another program let go of and still connects to: such
        // connections are closed until the client's own comes.
        for (;;) {
            const QDResult accepted = listener.accept(*pair.server);
            EXPECT_EQ(accepted.getCode(), 2000u);
            if (accepted.getCode() != 2000u ||
                pair.server->getPeerAddress().getPort() == pair.client->getLocalAddress().getPort()) {
                break;
            }
            pair.server = std::make_shared<JSocket>();
        }
        pair.client->setOption(JSocket::eIoTimeout, -1);
        pair.server->setOption(JSocket::eIoTimeout, -1);
        return pair;
    }

    // Writes the whole text with the socket's own waits allowed (the socket must not be throttled).
    static void writeAll(JSocket& socket, const std::string& text) {
        const int64_t before = socket.getOption(JSocket::eIoTimeout);
        socket.setOption(JSocket::eIoTimeout, static_cast<int>(kLoopbackPatienceMs));
        uint64_t written = 0;
        EXPECT_EQ(
            socket.write(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &written).getCode(),
            2000u);
        EXPECT_EQ(written, text.size());
        socket.setOption(JSocket::eIoTimeout, static_cast<int>(before));
    }

    // Waits until the socket's descriptor holds at least count bytes to read.
    static void waitForBytes(JSocket& socket, uint32_t count) {
        while (socket.getBytesAvailable() < count) {
            ASSERT_EQ(socket.waitSocketReadable(kLoopbackPatienceMs).getCode(), 2000u);
        }
    }
};

}  // namespace sockets::jscheduler
