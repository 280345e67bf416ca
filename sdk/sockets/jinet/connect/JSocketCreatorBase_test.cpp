/*
 * Checks the socket creators. TCP, TCP with reuse-port and UDP creators each give sockets whose
 * options, as read back, match the expected set. A family with no socket support gives no socket.
 * With a monitor factory set, every socket gets its own monitor, which sees the socket's creation;
 * after the factory is cleared, sockets are still made without one.
 */
#include "sockets/jinet/connect/JSocketCreatorBase.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/connect/JTcpSocketCreator.h"
#include "sockets/jinet/connect/JUdpSocketCreator.h"
#include "sockets/jinet/interface/testing/JKeptMonitorFactory.h"

namespace sockets::jinet {
namespace {

using jscheduler::JSocket;
using jscheduler::JSocketPtr;
using testing::JKeptMonitorFactory;

// Options as the system reports them, and the I/O wait (-1 is kNoWait).
struct Options {
    int64_t noDelay;
    int64_t keepAlive;
    int64_t reusePort;
    int64_t ioTimeout;
    // operator== and PrintTo let gtest compare whole Options values and print them readably in a
    // failure.
    bool operator==(const Options& o) const {
        return noDelay == o.noDelay && keepAlive == o.keepAlive && reusePort == o.reusePort &&
               ioTimeout == o.ioTimeout;
    }
};

void PrintTo(const Options& o, std::ostream* out) {
    *out << "nodelay " << o.noDelay << " keepalive " << o.keepAlive << " reuseport " << o.reusePort << " io "
         << o.ioTimeout;
}

Options optionsOf(const JSocket& socket) {
    return {socket.getOption(JSocket::eNoDelay), socket.getOption(JSocket::eKeepAlive),
            socket.getOption(JSocket::eReusePort), socket.getOption(JSocket::eIoTimeout)};
}

TEST(JSocketCreatorBase, EachCreatorSetsUpItsSocketsOptions) {
    JTcpSocketCreator tcp(false);
    JTcpSocketCreator tcpReusing(true);
    JUdpSocketCreator udp;
    const struct {
        const char* what;
        JSocketCreatorBase& creator;
        bool stream;
        Options options;
    } cases[] = {
        {"TCP", tcp, true, {1, 1, 0, -1}},
        {"TCP with reuse-port", tcpReusing, true, {1, 1, 1, -1}},
        {"UDP", udp, false, {0, 0, 0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const JSocketPtr socket = c.creator.createSocket(AF_INET);
        ASSERT_NE(socket, nullptr);
        EXPECT_NE(socket->getDescriptor(), -1);
        EXPECT_EQ(socket->isStream(), c.stream);
        EXPECT_EQ(optionsOf(*socket), c.options);
        // The -1 read back is checked against kNoWait itself, after a cast to uint32_t.
        EXPECT_EQ(static_cast<uint32_t>(socket->getOption(JSocket::eIoTimeout)), JSocket::kNoWait);
    }
}

TEST(JSocketCreatorBase, AFamilyWithoutSocketsGivesNone) {
    JTcpSocketCreator tcp(false);
    // Descriptor creation fails for this family, so createSocket gives an empty pointer instead of
    // a half-made socket.
    EXPECT_EQ(tcp.createSocket(AF_APPLETALK + 1000), nullptr);
}

TEST(JSocketCreatorBase, EverySocketGetsItsOwnMonitorBeforeItsDescriptor) {
    const auto factory = std::make_shared<JKeptMonitorFactory>();
    JUdpSocketCreator udp;
    udp.setIoMonitorFactory(factory);

    const JSocketPtr first = udp.createSocket(AF_INET);
    const JSocketPtr second = udp.createSocket(AF_INET);

    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(factory->monitors.size(), 2u);
    for (const auto& monitor : factory->monitors) {
        // "created" as the only event shows the monitor was in place before the descriptor was
        // made.
        EXPECT_EQ(monitor->events, std::vector<std::string>{"created"});
        EXPECT_EQ(monitor.use_count(), 3);  // the factory's, the socket's and its monitor filter's
    }

    // After the factory is cleared, the creator still makes sockets, but the old factory makes no
    // third monitor.
    udp.setIoMonitorFactory(nullptr);
    EXPECT_NE(udp.createSocket(AF_INET), nullptr);
    EXPECT_EQ(factory->monitors.size(), 2u);
}

}  // namespace
}  // namespace sockets::jinet
