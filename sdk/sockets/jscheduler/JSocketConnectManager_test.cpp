/*
 * Tests JSocketConnectManager against real loopback sockets and a real scheduler. The address
 * source is answered by hand; the socket creator can refuse; a scheduler subclass records watching
 * and can refuse it; and a listener counts its callbacks. JRefusingPort gives a port that refuses
 * connects at once. FullListener fills an accept queue, which keeps a connect under way until its
 * listener is closed and the connect is then refused. Each test starts a connect, pumps the
 * scheduler with runUntil until the listener hears, then checks the reported socket or failure,
 * the source's counters and that nothing stays watched. The last test covers JSocketSimpleManager.
 */
#include "sockets/jscheduler/JSocketConnectManager.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocketSimpleManager.h"
#include "sockets/jscheduler/testing/JRefusingPort.h"

namespace sockets::jscheduler {
namespace {

using ::testing::HasSubstr;

// In network order, the form that both IPV4 answers and sin_addr take.
const IPV4 kLoopback = htonl(INADDR_LOOPBACK);
// Another address of the loopback network, where nothing listens unless a test says so.
constexpr uint32_t kOtherLoopback = 0x7f000002;  // 127.0.0.2, host order

// A source the test answers by hand.
class ManualSource : public IAddressSource {
public:
    // Records the target and, when literal is set, answers inside resolve, so the manager's
    // startConnect runs inside connect itself.
    void resolve(IScheduler* /*scheduler*/, const std::weak_ptr<IAddressTarget>& target) override {
        ++resolves;
        this->target = target;
        if (literal != 0) {
            answer(literal);
        }
    }
    void cancel() override {
        // Dropping the target makes any later answer() reach no one.
        ++cancels;
        target.reset();
    }
    // The next address, once, when one is set.
    bool fallBack() override {
        ++fallBacks;
        if (next == 0) {
            return false;
        }
        // Moves next into literal, so the following resolve answers with it. A second fallBack
        // then returns false, which is why fallBacks reaches 2 when the next address also refuses.
        literal = std::exchange(next, 0);
        return true;
    }
    void answer(IPV4 address) {
        if (auto party = target.lock()) {
            party->handleIpv4Address(address);
        }
    }

    IPV4 literal = 0;  // answered inside resolve when set
    IPV4 next = 0;     // what fallBack offers; 0 none
    std::weak_ptr<IAddressTarget> target;
    int resolves = 0;
    int cancels = 0;
    int fallBacks = 0;
};

class PollModeCreator : public IJSocketCreator {
public:
    JSocketPtr createSocket(int family) override {
        ++calls;
        // A null socket makes the manager fail with "Socket creation failed". A null socket is
        // also returned when the system socket cannot be made.
        if (refuse) {
            return nullptr;
        }
        auto socket = std::make_shared<JSocket>();
        if (socket->create(family, true)._isQDResultError()) {
            return nullptr;
        }
        socket->setOption(JSocket::eIoTimeout, static_cast<int>(JSocket::kNoWait));
        return socket;
    }
    bool refuse = false;
    int calls = 0;
};

class RecordingConnectListener : public ISocketConnectManagerListener {
public:
    void handleSocketConnected(const JSocketPtr& socket) override {
        ++calls;
        connected = socket;
    }
    void handleSocketConnectFailed(const QDResult& result) override {
        ++calls;
        failure = result;
    }
    int calls = 0;
    JSocketPtr connected;
    QDResult failure;
};

// A scheduler that records what is watched and can refuse to watch.
class WatchingScheduler : public JScheduler {
public:
    QDResult monitorSocket(const JSocketPtr& socket, uint32_t events, ISocketEvent* listener) override {
        // Only registrations are refused, so withdrawals still work. watched follows the last call
        // that reached the base scheduler, and calls counts only those calls, never refused ones.
        if (refuse && events != 0) {
            return QDResult(QDError::eBusy, "No more sockets can be monitored");
        }
        const QDResult result = JScheduler::monitorSocket(socket, events, listener);
        watched = events != 0 && listener != nullptr;
        ++calls;
        return result;
    }
    bool refuse = false;
    bool watched = false;
    int calls = 0;
};

// A listening socket on 127.0.0.1 whose accept queue is full: further connects stay under way. Once
// it is closed they are refused: its port stays held.
class FullListener {
public:
    FullListener() {
        listener_ = JRefusingPort::reusingSocket();
        sockaddr_in address = JRefusingPort::loopbackAddress(refusing_.port);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 0), 0);
        port = refusing_.port;
        // Loopback handshakes finish inside connect: the first one left unfinished shows the queue full.
        for (int i = 0; i < 16; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            static_cast<void>(::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address));
            pollfd watched{filler, POLLOUT, 0};
            if (::poll(&watched, 1, 0) == 0) {
                ::close(filler);
                full = true;
                break;
            }
            fillers_.push_back(filler);
        }
    }
    ~FullListener() {
        closeListener();
        for (const int filler : fillers_) {
            ::close(filler);
        }
    }
    // Safe to call twice. After it, connects still under way to the port are refused.
    void closeListener() {
        if (listener_ >= 0) {
            ::close(listener_);
            listener_ = -1;
        }
    }

    uint16_t port = 0;
    bool full = false;

private:
    JRefusingPort refusing_;  // holds the port before the listener and after it
    int listener_ = -1;
    std::vector<int> fillers_;
};

class JSocketConnectManagerTest : public ::testing::Test {
protected:
    JSocketConnectManagerTest() {
        EXPECT_EQ(JSocketConnectManager::create(base).getCode(), QDError::eNoError);
        manager = std::static_pointer_cast<JSocketConnectManager>(base);
        manager->setSocketCreator(creator);
        // Most tests thereby get their address inside connect.
        source->literal = kLoopback;
    }

    // Another manager over the fixture's creator, for a case of a table; null (and a failure) when it
    // cannot be made.
    std::shared_ptr<JSocketConnectManager> freshManager() {
        std::shared_ptr<ISocketConnectManager> fresh;
        EXPECT_EQ(JSocketConnectManager::create(fresh).getCode(), QDError::eNoError);
        const auto made = std::static_pointer_cast<JSocketConnectManager>(fresh);
        if (made != nullptr) {
            made->setSocketCreator(creator);
        }
        return made;
    }

    // Runs passes until the condition holds; the limit only keeps a broken build from hanging.
    template <typename Condition>
    void runUntil(Condition condition) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // One last check after the loop fails the test when the limit is reached.
        while (!condition() && std::chrono::steady_clock::now() < limit) {
            scheduler.runOnce(50);
        }
        ASSERT_TRUE(condition());
    }

    // Declared first, so it is destroyed after manager and base, whose destructor withdraws from
    // it; the scheduler must outlive the manager.
    WatchingScheduler scheduler;
    std::shared_ptr<ISocketConnectManager> base;
    std::shared_ptr<JSocketConnectManager> manager;
    std::shared_ptr<PollModeCreator> creator = std::make_shared<PollModeCreator>();
    std::shared_ptr<ManualSource> source = std::make_shared<ManualSource>();
    std::shared_ptr<RecordingConnectListener> listener = std::make_shared<RecordingConnectListener>();
};

TEST_F(JSocketConnectManagerTest, ConnectsAndReportsTheSameSocketAgain) {
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port zero lets the system choose one, and getsockname reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = kLoopback;
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);

    manager->setTarget(source, ntohs(address.sin_port));
    manager->addSocketFlags(0x1);
    manager->addSocketFlags(0x10);
    manager->connect(&scheduler, listener);
    // A loopback connect may finish inside connect or later through the monitor; the loop covers
    // both.
    runUntil([&] { return listener->calls > 0; });
    ASSERT_NE(listener->connected, nullptr) << listener->failure.getText();
    EXPECT_EQ(listener->connected, manager->getSocket());
    // Flags 0x1 and 0x10 are or-ed together into 0x11 on the socket made.
    EXPECT_EQ(listener->connected->getFlags(), 0x11u);
    EXPECT_EQ(manager->getSocketFlags(), 0x11u);
    EXPECT_EQ(listener->connected->getPeerAddress().getPort(), ntohs(address.sin_port));
    EXPECT_FALSE(scheduler.watched);

    auto second = std::make_shared<RecordingConnectListener>();
    // Answered from the standing successful attempt inside the call, without a second resolve.
    manager->connect(&scheduler, second);
    EXPECT_EQ(second->calls, 1);
    EXPECT_EQ(second->connected, listener->connected);
    EXPECT_EQ(source->resolves, 1);

    manager->closeSocket();
    EXPECT_EQ(manager->getSocket(), nullptr);
    // closeSocket closes the very socket the listener was given.
    EXPECT_EQ(listener->connected->getDescriptor(), -1);
    ::close(server);
}

TEST_F(JSocketConnectManagerTest, RefusalAtOnceFailsAndIsReportedAgain) {
    const JRefusingPort refusing;
    manager->setTarget(source, refusing.port);
    manager->connect(&scheduler, listener);
    // The refusal comes inside connect, so the listener is told before connect returns, and the
    // scheduler is never asked to watch.
    ASSERT_EQ(listener->calls, 1);
    EXPECT_EQ(listener->connected, nullptr);
    EXPECT_EQ(listener->failure.getCode(), QDNetworkError::eConnectError);
    EXPECT_THAT(listener->failure.getText(), HasSubstr("\n\tSocket connect failed, code=4002"));
    EXPECT_EQ(scheduler.calls, 0);

    auto second = std::make_shared<RecordingConnectListener>();
    // The failed attempt still holds its socket, so the same failure text is repeated without
    // resolving again.
    manager->connect(&scheduler, second);
    ASSERT_EQ(second->calls, 1);
    EXPECT_EQ(second->connected, nullptr);
    EXPECT_EQ(second->failure.getCode(), QDNetworkError::eConnectError);
    EXPECT_STREQ(second->failure.getText(), listener->failure.getText());
    EXPECT_EQ(source->resolves, 1);

    // After closeSocket a new attempt is made to the same target.
    manager->closeSocket();
    auto third = std::make_shared<RecordingConnectListener>();
    manager->connect(&scheduler, third);
    EXPECT_EQ(source->resolves, 2);
    EXPECT_EQ(third->calls, 1);
}

TEST_F(JSocketConnectManagerTest, RefusalSeenByTheMonitorFailsWithTheSystemError) {
    FullListener server;
    ASSERT_TRUE(server.full);
    manager->setTarget(source, server.port);
    manager->connect(&scheduler, listener);
    // The full queue keeps the connect under way, so nothing is reported yet and the socket is
    // watched.
    ASSERT_EQ(listener->calls, 0) << listener->failure.getText();
    EXPECT_TRUE(scheduler.watched);

    auto early = std::make_shared<RecordingConnectListener>();
    // A second caller during the attempt is failed at once, while the first listener keeps
    // waiting.
    manager->connect(&scheduler, early);
    EXPECT_EQ(early->failure.getCode(), QDError::eBadState);
    EXPECT_THAT(early->failure.getText(), HasSubstr("Connect already under way"));

    server.closeListener();
    runUntil([&] { return listener->calls > 0; });
    EXPECT_EQ(listener->connected, nullptr);
    EXPECT_EQ(listener->failure.getCode(), QDNetworkError::eConnectError);
    // The exact text shows the monitor path, whose failure carries the socket's pending error as
    // its code.
    EXPECT_EQ(listener->failure.getText(), "Connect failed, code=" + std::to_string(ECONNREFUSED));
    EXPECT_FALSE(scheduler.watched);
}

TEST_F(JSocketConnectManagerTest, ExpiredListenerIsNotCalledAndWatchingEnds) {
    FullListener server;
    ASSERT_TRUE(server.full);
    manager->setTarget(source, server.port);
    int calls = 0;
    {
        auto shortLived = std::make_shared<RecordingConnectListener>();
        manager->connect(&scheduler, shortLived);
        calls = shortLived->calls;
    }
    ASSERT_TRUE(scheduler.watched);
    server.closeListener();
    // Watching ends only when the attempt ends, so this shows the attempt finished without anyone
    // to tell.
    runUntil([&] { return !scheduler.watched; });
    EXPECT_EQ(calls, 0);
}

TEST_F(JSocketConnectManagerTest, ManagerThatGoesStopsWatching) {
    FullListener server;
    ASSERT_TRUE(server.full);
    manager->setTarget(source, server.port);
    manager->connect(&scheduler, listener);
    ASSERT_TRUE(scheduler.watched);
    // Both pointers must go for the manager to be destroyed; its destructor withdraws the socket
    // at once.
    base.reset();
    manager.reset();
    EXPECT_FALSE(scheduler.watched);
    server.closeListener();
    // A pass after the refusal shows that no event reaches the destroyed manager.
    scheduler.runOnce(0);
    EXPECT_EQ(listener->calls, 0);
}

// A connect to the source's first address that fails, at once or later, goes on with the address the
// source falls back to, on a new socket; the listener hears only how that one ended. A source without
// a further address ends the attempt with the first failure (a later refusal: see above), and an
// address that was never had asks for no other.
TEST_F(JSocketConnectManagerTest, AFailedAddressGivesWayToTheSourcesNextOne) {
    enum First { eRefusedAtOnce, eRefusedLater, eNotObtained };
    const struct {
        const char* name;
        First first;
        bool hasNext;         // the source falls back to 127.0.0.2
        bool nextListens;     // something listens there
        const char* outcome;  // "connected to <address>", or "failed <code>: <the failure's last line>"
    } cases[] = {
        {"refused at once, the next one listens", eRefusedAtOnce, true, true, "connected to 127.0.0.2"},
        {"refused later, the next one listens", eRefusedLater, true, true, "connected to 127.0.0.2"},
        {"refused at once, the next one too", eRefusedAtOnce, true, false,
         "failed 4002: Socket connect failed, code=4002"},
        {"refused later, the next one at once", eRefusedLater, true, false,
         "failed 4002: Socket connect failed, code=4002"},
        {"refused at once, no next one", eRefusedAtOnce, false, false,
         "failed 4002: Socket connect failed, code=4002"},
        {"no address", eNotObtained, true, true,
         "failed 2013: Failed to obtain target address, error (2008) \"QDError::eNotFound\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<JSocketConnectManager> connectManager = freshManager();
        ASSERT_NE(connectManager, nullptr);
        auto sink = std::make_shared<RecordingConnectListener>();
        auto manual = std::make_shared<ManualSource>();
        // With literal 0 the source does not answer, and the failure is given by hand below.
        manual->literal = c.first == eNotObtained ? 0 : kLoopback;
        manual->next = c.hasNext ? htonl(kOtherLoopback) : 0;
        // The first address's port, refusing at once or once the connect is under way.
        std::unique_ptr<JRefusingPort> refusing;
        std::unique_ptr<FullListener> full;
        uint16_t port = 0;
        if (c.first == eRefusedLater) {
            full = std::make_unique<FullListener>();
            ASSERT_TRUE(full->full);
            port = full->port;
        } else {
            refusing = std::make_unique<JRefusingPort>();
            port = refusing->port;
        }
        // The same port on 127.0.0.2, held by a socket that listens there or only refuses.
        const int next = JRefusingPort::reusingSocket();
        sockaddr_in nextAddress = JRefusingPort::loopbackAddress(port, kOtherLoopback);
        ASSERT_EQ(::bind(next, reinterpret_cast<sockaddr*>(&nextAddress), sizeof nextAddress), 0);
        if (c.nextListens) {
            ASSERT_EQ(::listen(next, 4), 0);
        }

        connectManager->setTarget(manual, port);
        connectManager->connect(&scheduler, sink);
        // handleAddressFailure calls fail directly, which is why this case asks for no fallback.
        if (c.first == eNotObtained) {
            connectManager->handleAddressFailure(QDResult(QDError::eNotFound, "Cannot resolve"));
        }
        if (full != nullptr) {
            // No report before closeListener shows that the first connect was still under way.
            EXPECT_EQ(sink->calls, 0);
            full->closeListener();
        }
        runUntil([&] { return sink->calls > 0; });

        std::string outcome;
        if (sink->connected != nullptr) {
            outcome =
                std::string("connected to ") + sink->connected->getPeerAddress().getAddressText().c_str();
            EXPECT_EQ(sink->connected, connectManager->getSocket());
        } else {
            const std::string text = sink->failure.getText();
            const size_t lastLine = text.rfind("\n\t");
            // Takes the part after the last "\n\t" and before " at ", dropping any location
            // suffix.
            const std::string line = lastLine == std::string::npos ? text : text.substr(lastLine + 2);
            outcome = "failed " + std::to_string(sink->failure.getCode()) + ": " +
                      line.substr(0, line.find(" at "));
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(sink->calls, 1);
        const bool nextTried = c.first != eNotObtained && c.hasNext;
        // No fallback when no address was had; two when the next address was tried and refused
        // too, the second answering none; otherwise one.
        EXPECT_EQ(manual->fallBacks, c.first == eNotObtained ? 0 : (nextTried && !c.nextListens ? 2 : 1));
        EXPECT_EQ(manual->resolves, nextTried ? 2 : 1);
        EXPECT_FALSE(scheduler.watched);
        ::close(next);
    }
}

TEST_F(JSocketConnectManagerTest, AbortDuringResolutionCancelsTheSource) {
    // With no answer, the manager stays waiting on the source until it is aborted.
    source->literal = 0;
    const JRefusingPort refusing;
    manager->setTarget(source, refusing.port);
    manager->connect(&scheduler, listener);
    EXPECT_EQ(source->resolves, 1);
    manager->abort();
    EXPECT_EQ(source->cancels, 1);
    // A late answer after abort is ignored: no socket is made and nothing is watched.
    manager->handleIpv4Address(kLoopback);
    EXPECT_EQ(listener->calls, 0);
    EXPECT_EQ(creator->calls, 0);
    EXPECT_EQ(scheduler.calls, 0);
    EXPECT_EQ(manager->getSocket(), nullptr);
}

TEST_F(JSocketConnectManagerTest, AbortWhileConnectingClosesTheSocketAndStopsWatching) {
    FullListener server;
    ASSERT_TRUE(server.full);
    manager->setTarget(source, server.port);
    manager->connect(&scheduler, listener);
    ASSERT_TRUE(scheduler.watched);
    const JSocketPtr socket = manager->getSocket();
    manager->abort();
    EXPECT_FALSE(scheduler.watched);
    EXPECT_EQ(manager->getSocket(), nullptr);
    // abort closes the socket it held as well as dropping it.
    EXPECT_EQ(socket->getDescriptor(), -1);
    EXPECT_EQ(listener->calls, 0);
}

TEST_F(JSocketConnectManagerTest, FailuresBeforeTheConnect) {
    const struct {
        const char* name;
        bool refuseSocket;
        bool refuseWatch;
        bool addressFails;
        QDResultCode code;
        const char* text;
    } cases[] = {
        {"no socket", true, false, false, QDError::eNullPointer, "Socket creation failed at "},
        {"no address", false, false, true, QDError::eIncomplete,
         "Cannot resolve at here\n\tFailed to obtain target address, error (2008) "},
        {"not watched", false, true, false, QDNetworkError::eConnectError,
         "No more sockets can be monitored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<JSocketConnectManager> connectManager = freshManager();
        ASSERT_NE(connectManager, nullptr);
        auto sink = std::make_shared<RecordingConnectListener>();
        // The creator and scheduler are fixture-wide, so each case sets both refusals.
        creator->refuse = c.refuseSocket;
        scheduler.refuse = c.refuseWatch;
        FullListener server;
        ASSERT_TRUE(server.full);
        auto manual = std::make_shared<ManualSource>();
        manual->literal = c.addressFails ? 0 : kLoopback;
        connectManager->setTarget(manual, server.port);
        connectManager->connect(&scheduler, sink);
        if (c.addressFails) {
            connectManager->handleAddressFailure(QDResult(QDError::eNotFound, "Cannot resolve at here"));
        }
        ASSERT_EQ(sink->calls, 1);
        EXPECT_EQ(sink->failure.getCode(), c.code);
        // In the "not watched" case, the monitor's failure text is carried inside the connect
        // error.
        EXPECT_THAT(sink->failure.getText(), HasSubstr(c.text));
        EXPECT_FALSE(scheduler.watched);
    }
}

TEST_F(JSocketConnectManagerTest, AddressFailureWithASuccessCodeStillFails) {
    source->literal = 0;
    const JRefusingPort refusing;
    manager->setTarget(source, refusing.port);
    manager->connect(&scheduler, listener);
    // An empty result, which is a success code, is still reported as eIncomplete.
    manager->handleAddressFailure(QDResult());
    ASSERT_EQ(listener->calls, 1);
    EXPECT_EQ(listener->failure.getCode(), QDError::eIncomplete);
    EXPECT_THAT(listener->failure.getText(), HasSubstr("Failed to obtain target address"));
}

TEST_F(JSocketConnectManagerTest, ConnectWithoutTargetFails) {
    // Without setTarget there is no address source, so connect fails at once.
    manager->connect(&scheduler, listener);
    ASSERT_EQ(listener->calls, 1);
    EXPECT_EQ(listener->failure.getCode(), QDError::eBadState);
}

TEST(JSocketSimpleManager, ReportsItsSocketAtOnce) {
    JSocketSimpleManager manager;
    auto listener = std::make_shared<RecordingConnectListener>();
    // With no socket set, connect reports a connection with an empty socket.
    manager.connect(nullptr, listener);
    EXPECT_EQ(listener->calls, 1);
    EXPECT_EQ(listener->connected, nullptr);

    auto socket = std::make_shared<JSocket>();
    manager.setSocket(socket);
    manager.abort();
    manager.closeSocket();
    // The socket set is still reported after abort and closeSocket.
    manager.connect(nullptr, listener);
    EXPECT_EQ(listener->calls, 2);
    EXPECT_EQ(listener->connected, socket);

    std::weak_ptr<RecordingConnectListener> gone;
    // An expired listener is not called.
    manager.connect(nullptr, gone);
    EXPECT_EQ(listener->calls, 2);
}

}  // namespace
}  // namespace sockets::jscheduler
