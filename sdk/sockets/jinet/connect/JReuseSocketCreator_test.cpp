#include "sockets/jinet/connect/JReuseSocketCreator.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <memory>

#include "sockets/jinet/connect/JTcpSocketCreator.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/testing/JKeptMonitorFactory.h"
#include "sockets/jscheduler/testing/JLoopback.h"

namespace sockets::jinet {
namespace {

using jscheduler::JLoopback;
using jscheduler::JSocket;
using jscheduler::JSocketAddress;
using jscheduler::JSocketPtr;
using jscheduler::kLoopbackPatienceMs;

// A socket of the creator connected to the listener. It binds before it connects: connect may pick a
// port that other connections of the machine hold too (to other peers, or in TIME_WAIT), and one of
// them without reuse-port would refuse a later bind to it; a port picked by bind is this socket's alone.
JSocketPtr connectedSocket(JTcpSocketCreator& creator, const JSocket& listener) {
    JSocketPtr socket = creator.createSocket(AF_INET);
    EXPECT_NE(socket, nullptr);
    if (socket != nullptr) {
        EXPECT_EQ(socket->bind(JSocketAddress(jscheduler::kLoopbackAddress, 0)).getCode(), 2000u);
        EXPECT_EQ(socket->connect(JLoopback::addressOf(listener), kLoopbackPatienceMs).getCode(), 2000u);
    }
    return socket;
}

TEST(JReuseSocketCreator, NewSocketsLeaveFromTheExistingSocketsLocalEnd) {
    const JSocketPtr first = JLoopback::listen();
    const JSocketPtr second = JLoopback::listen();
    JTcpSocketCreator reusing(true);
    const JSocketPtr existing = connectedSocket(reusing, *first);
    ASSERT_NE(existing, nullptr);

    JReuseSocketCreator reuse(existing);
    // The family asked for does not matter: the existing socket's counts.
    const JSocketPtr fresh = reuse.createSocket(AF_INET6);

    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getLocalAddress().toString(), existing->getLocalAddress().toString());
    EXPECT_EQ(fresh->getOption(JSocket::eReusePort), 1);
    EXPECT_EQ(fresh->getOption(JSocket::eNoDelay), 1);
    EXPECT_EQ(static_cast<uint32_t>(fresh->getOption(JSocket::eIoTimeout)), JSocket::kNoWait);
    ASSERT_EQ(fresh->connect(JLoopback::addressOf(*second), kLoopbackPatienceMs).getCode(), 2000u);
    JSocket accepted;
    ASSERT_EQ(second->accept(accepted).getCode(), 2000u);
    EXPECT_EQ(accepted.getPeerAddress().toString(), existing->getLocalAddress().toString());
}

// Linux lets a socket share a local end only with sockets that have reuse-port too; the socket the
// creator made for the failed bind is released, its monitor with it.
TEST(JReuseSocketCreator, AFailedBindGivesNoSocket) {
    const JSocketPtr listener = JLoopback::listen();
    JTcpSocketCreator plain(false);
    const JSocketPtr existing = connectedSocket(plain, *listener);
    ASSERT_NE(existing, nullptr);
    JInetConfig config;
    const auto factory = std::make_shared<testing::JKeptMonitorFactory>();
    ASSERT_EQ(config.setIoMonitorFactory(factory).getCode(), 2000u);
    const std::shared_ptr<JReuseSocketCreator> reuse = config.createReuseSocketCreator(existing);
    ASSERT_NE(reuse, nullptr);

    EXPECT_EQ(reuse->createSocket(AF_INET), nullptr);

    ASSERT_EQ(factory->monitors.size(), 1u);
    EXPECT_EQ(factory->monitors[0].use_count(), 1);
    EXPECT_EQ(factory->monitors[0]->events.front(), "created");
}

TEST(JReuseSocketCreator, AnExistingSocketWithoutALocalEndGivesNoSocket) {
    JReuseSocketCreator unbound(std::make_shared<JSocket>());
    EXPECT_EQ(unbound.createSocket(AF_INET), nullptr);
    JReuseSocketCreator none(nullptr);
    EXPECT_EQ(none.createSocket(AF_INET), nullptr);
}

}  // namespace
}  // namespace sockets::jinet
