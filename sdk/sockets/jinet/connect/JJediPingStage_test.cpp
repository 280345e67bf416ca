/*
 * Tests JJediPingStage in two settings. A table of server replies runs over a loopback plan: the
 * test checks the exact ping bytes, feeds the reply in pieces, then checks outcome, code, message,
 * that no watch is left, and what the socket's next reader gets. A second test runs a direct
 * stage, the imitation TLS stage and the ping against a scripted peer, and checks the socket's
 * flags and the bytes the peer received.
 */
#include "sockets/jinet/connect/JJediPingStage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "sockets/jinet/connect/JFakeSslConnectorStage.h"
#include "sockets/jinet/connect/testing/JDirectPlan.h"
#include "sockets/jinet/connect/testing/JLoopbackStagePlan.h"
#include "sockets/jinet/interface/JFakeSslConnectorFactory.h"

namespace sockets::jinet {
namespace {

using testing::JLoopbackStagePlan;
using testing::JPlanRunner;

TEST(JJediPingStage, RepliesTable) {
    const struct {
        const char* name;
        std::vector<std::string> pieces;  // each sent once the stage has taken the one before
        bool closeAfter;
        JPlanRunner::Outcome outcome;
        QDResultCode code;
        const char* message;   // in the failure's text
        const char* leftOver;  // what the socket's next reader gets after a completed ping
    } cases[] = {
        {"one segment", {"JEDI response=0 HTTP/1.0\r\n\r\n"}, false, JPlanRunner::eCompleted, 0, "", ""},
        {"split after the first line",
         {"JEDI response=0&jedi=100 HTTP/1.0\r\n", "\r\n"},
         false,
         JPlanRunner::eCompleted,
         0,
         "",
         ""},
        {"bytes after the reply",
         {"JEDI response=0 HTTP/1.0\r\n\r\nnext"},
         false,
         JPlanRunner::eCompleted,
         0,
         "",
         "next"},
        {"response 1",
         {"JEDI response=1 HTTP/1.0\r\n\r\n"},
         false,
         JPlanRunner::eFailed,
         2025,
         "JEDI ping rejected",
         ""},
        {"response 00",
         {"JEDI response=00 HTTP/1.0\r\n\r\n"},
         false,
         JPlanRunner::eFailed,
         2025,
         "JEDI ping rejected",
         ""},
        {"no response",
         {"JEDI jedi=100 HTTP/1.0\r\n\r\n"},
         false,
         JPlanRunner::eFailed,
         2025,
         "JEDI ping rejected",
         ""},
        {"HTTP status line",
         {"HTTP/1.1 200 OK\r\n\r\n"},
         false,
         JPlanRunner::eFailed,
         2025,
         "Failed to parse JEDI ping response",
         ""},
        {"closed before the reply", {}, true, JPlanRunner::eFailed, 2014, "", ""},
        {"no final line", {"JEDI response=0 HTTP/1.0\r\n"}, false, JPlanRunner::eAborted, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JLoopbackStagePlan plan;
        plan.start({std::make_shared<JJediPingStage>()});
        // The ping is the 39 bytes of kPing, so it is read whole.
        EXPECT_EQ(plan.take(39), "JEDI request=ping&jedi=100 HTTP/1.0\r\n\r\n");
        for (const std::string& piece : c.pieces) {
            // No runner call before each piece shows that the stage has not ended on a partial
            // reply.
            ASSERT_EQ(plan.runner().calls(), 0);
            plan.serve(piece);
        }
        if (c.closeAfter) {
            plan.server()->close();
        }
        // In "no final line" the reply line was accepted and the stage keeps waiting; one
        // scheduler pass shows it still pending, then advancing the clock by the plan's time-out
        // aborts it.
        if (c.outcome == JPlanRunner::eAborted) {
            // Nothing more comes: the plan's overall time-out ends the wait.
            plan.scheduler().runOnce(0);
            ASSERT_EQ(plan.runner().calls(), 0);
            plan.advance(JLoopbackStagePlan::kTimeoutMs);
        }
        ASSERT_TRUE(plan.runUntilEnded());
        EXPECT_EQ(plan.runner().outcome(), c.outcome);
        // Completed and aborted cases expect code 0 and an empty message, and an empty message is
        // found in every text.
        EXPECT_EQ(plan.runner().failure().getCode(), c.code) << plan.runner().failure().getText();
        EXPECT_NE(std::string(plan.runner().failure().getText()).find(c.message), std::string::npos)
            << plan.runner().failure().getText();
        // No case may leave a socket watch registered, whatever its outcome.
        EXPECT_TRUE(plan.scheduler().watches().empty());
        if (c.outcome != JPlanRunner::eCompleted) {
            continue;
        }
        // Sixteen bytes hold the four-byte "next" leftover; an empty leftOver expects got to be 0.
        char rest[16] = {};
        uint64_t got = 0;
        static_cast<void>(plan.client()->read(reinterpret_cast<uint8_t*>(rest), sizeof(rest), &got));
        EXPECT_EQ(std::string(rest, got), c.leftOver);
    }
}

// A JEDI plan over imitation TLS, as the plan builder makes it: a direct stage, the imitation
// factory's stage, the ping; against a server that speaks the imitation exchange.
TEST(JJediPingStage, APlanOfDirectImitationTlsAndPingMarksItsSocket0x10009) {
    using peers::PeerAction;
    const std::string reply = "JEDI response=0 HTTP/1.0\r\n\r\n";
    // The peer waits for the imitation hello, answers, waits for the finished bytes and the ping's
    // ending, then sends the reply after four fixed bytes and a length byte of reply.size().
    peers::ScriptedHttpPeer peer({{
        PeerAction::awaitBytes(JFakeSslConnectorStage::kHelloSize),
        PeerAction::send(std::string("\x16\x03\x01\x00\x02hi", 7)),
        PeerAction::awaitBytes(JFakeSslConnectorStage::kFinishedSize),
        PeerAction::awaitText("HTTP/1.0\r\n\r\n"),
        PeerAction::send(std::string("\x17\x03\x01\x00", 4) + static_cast<char>(reply.size()) + reply),
    }});
    ASSERT_NE(peer.port(), 0);

    JConnectorStageBasePtr imitation;
    // The factory call must return 2000 and fill imitation before the plan is built.
    ASSERT_EQ(
        JFakeSslConnectorFactory().createConnectorStage(QDMemBlock(), QDString(""), imitation).getCode(),
        2000u);
    testing::JDirectPlan plan(peer.address(), peer.port(), {imitation, std::make_shared<JJediPingStage>()});
    testing::JWatchingScheduler scheduler;
    plan.start(scheduler, JLoopbackStagePlan::kTimeoutMs);
    ASSERT_TRUE(plan.runUntilEnded(scheduler));
    ASSERT_EQ(plan.runner().outcome(), JPlanRunner::eCompleted) << plan.runner().failure().getText();
    EXPECT_EQ(plan.socket()->getFlags(), 0x10009u);
    EXPECT_TRUE(scheduler.watches().empty());
    ASSERT_TRUE(peer.waitDone());
    // The ping went out as one imitation record.
    const std::string received = peer.received(0);
    // After the hello and finished bytes come five header bytes whose last, 0x27, is 39, kPing's
    // length, and then kPing itself.
    EXPECT_EQ(received.substr(JFakeSslConnectorStage::kHelloSize + JFakeSslConnectorStage::kFinishedSize),
              std::string("\x17\x03\x01\x00\x27", 5) + JJediPingStage::kPing);
}

}  // namespace
}  // namespace sockets::jinet
