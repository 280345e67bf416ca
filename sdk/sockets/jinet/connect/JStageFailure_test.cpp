/*
 * Checks both helpers: a stage's line placed on a cause under the stage's category code, and a
 * stage failing when its message goes out only in part. The second test runs each stage alone in a
 * plan, over a socket whose lower filter accepts a fixed number of bytes. It may feed an answer
 * and a read event, then checks the plan's failure, what the filter took and that no watch is
 * left.
 */
#include "sockets/jinet/connect/JStageFailure.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/connect/JFakeSslConnectorStage.h"
#include "sockets/jinet/connect/JJediPingStage.h"
#include "sockets/jinet/connect/JSocksProxyConnectorStage.h"
#include "sockets/jinet/connect/testing/JAddressBytes.h"
#include "sockets/jinet/connect/testing/JPlanRunner.h"
#include "sockets/jscheduler/JSocketSimpleManager.h"
#include "sockets/jscheduler/testing/JFakeLowerFilter.h"

namespace sockets::jinet {
namespace {

using jscheduler::ISocketEvent;
using jscheduler::JFakeLowerFilter;
using testing::JPlanRunner;

// The search is for a substring because the stage's line is appended to the cause's text rather
// than replacing it.
bool contains(const QDResult& result, const std::string& text) {
    return std::string(result.getText()).find(text) != std::string::npos;
}

TEST(JStageFailure, TheStagesLineGoesOnTheCauseUnderTheStagesCode) {
    const QDResult failed = withStageLine(QDResult(QDError::eEnd, "closed", QD_LOCATION),
                                          QDNetworkError::eSSLError, "Failed to read, code=%d");
    // eSSLError is 4003 and replaces the code, while the line's %d already took eEnd's 2014 before
    // the replacement.
    EXPECT_EQ(failed.getCode(), 4003u);
    EXPECT_TRUE(contains(failed, "closed")) << failed.getText();
    EXPECT_TRUE(contains(failed, "Failed to read, code=2014")) << failed.getText();
    // What is no failure is passed on as it is.
    EXPECT_EQ(withStageLine(QDError::eNoError, QDNetworkError::eSSLError, "Failed").getCode(), 2000u);
}

// A stage's message that the socket takes only part of: the peer would wait for the rest for ever,
// so the stage fails instead of waiting for an answer. The plan's socket has a lower filter that
// takes room bytes in all.
TEST(JStageFailure, AMessageSentOnlyInPartFailsTheStage) {
    const auto socksTo443 = [] {
        const auto stage = std::make_shared<JSocksProxyConnectorStage>(false, false);
        stage->setTarget(std::make_shared<JAddress>(nullptr, QDString(""), testing::ipv4("192.0.2.10"),
                                                    jscheduler::IPV6{}),
                         443);
        return stage;
    };
    const struct {
        const char* name;
        std::function<JConnectorStageBasePtr()> make;
        // For the finished-record case, room is the hello's size plus 5, so the hello goes out
        // whole and only the next message is cut.
        uint64_t room;
        std::string answer;  // given to the stage at a readiness event after the first message
        QDResultCode code;
        const char* message;
    } cases[] = {
        {"JEDI ping", [] { return std::make_shared<JJediPingStage>(); }, 10, "", 2010,
         "Failed to send JEDI ping, code=2010"},
        {"imitation hello", [] { return std::make_shared<JFakeSslConnectorStage>(); }, 10, "", 4003,
         "Failed to send SSL client hello message, code=2010"},
        {"imitation finished record", [] { return std::make_shared<JFakeSslConnectorStage>(); },
         JFakeSslConnectorStage::kHelloSize + 5, std::string("\x16\x03\x01\x00\x00", 5), 4003,
         "Failed to send SSL handshake complete message, code=2010"},
        {"SOCKS request", socksTo443, 5, "", 2010, "Failed to send out the complete SOCKS HELLO message"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lower = std::make_shared<JFakeLowerFilter>();
        lower->setWriteRoom(c.room);
        const auto socket = std::make_shared<jscheduler::JSocket>();
        socket->pushFilter(lower);
        const auto manager = std::make_shared<jscheduler::JSocketSimpleManager>();
        manager->setSocket(socket);
        const JConnectorStageBasePtr stage = c.make();
        stage->setConnectManager(manager);
        const auto runner = JPlanRunner::make();
        runner->add(stage);
        testing::JWatchingScheduler scheduler;
        runner->start(scheduler);
        // With an answer, the first message must have gone out without ending the plan. The fed
        // bytes and a direct read event then drive the stage to the write that is cut.
        if (!c.answer.empty()) {
            ASSERT_EQ(runner->calls(), 0) << runner->failure().getText();
            lower->feed(c.answer);
            std::dynamic_pointer_cast<ISocketEvent>(stage)->handleSocketEvent(socket, ISocketEvent::eRead);
        }
        ASSERT_EQ(runner->outcome(), JPlanRunner::eFailed);
        EXPECT_EQ(runner->failure().getCode(), c.code) << runner->failure().getText();
        EXPECT_TRUE(contains(runner->failure(), c.message)) << runner->failure().getText();
        // The filter holds exactly room bytes, so the message was cut at the limit rather than
        // refused whole.
        EXPECT_EQ(lower->written().size(), c.room);
        EXPECT_TRUE(scheduler.watches().empty());
    }
}

}  // namespace
}  // namespace sockets::jinet
