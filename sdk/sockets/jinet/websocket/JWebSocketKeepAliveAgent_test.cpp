/*
 * Tests the keep-alive agent against an output rig whose decoded wire shows the frames written. It
 * covers pings answered with equal pongs, its own pings masked with fresh payloads, and no frame
 * sent before the target is set.
 */
#include "sockets/jinet/websocket/JWebSocketKeepAliveAgent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sockets/jinet/websocket/testing/JWebSocketOutputRig.h"

namespace sockets::jinet {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using namespace testing;  // NOLINT(google-build-using-namespace): the rig and the decoder

struct AgentRig {
    // Sets the agent's frame target at construction, so each test using this rig can send at once.
    AgentRig() { agent->setFrameTarget(output.stream); }

    JWebSocketOutputRig output;
    std::shared_ptr<JWebSocketKeepAliveAgent> agent =
        std::make_shared<JWebSocketKeepAliveAgent>(output.composer);
};

TEST(JWebSocketKeepAliveAgentTest, PingIsAnsweredWithAPongOfTheSamePayload) {
    AgentRig rig;
    const std::string payload = "payload of the peer's ping";
    rig.agent->onPing(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
    // A null, zero-length ping still gets a pong, with an empty payload.
    rig.agent->onPing(nullptr, 0);

    const JClientFrames wire = rig.output.wire();
    ASSERT_THAT(summariesOf(wire), ElementsAre("pong fin 26", "pong fin 0"));
    EXPECT_EQ(wire.frames[0].text(), payload);
    EXPECT_TRUE(wire.frames[0].masked);
}

TEST(JWebSocketKeepAliveAgentTest, SendPingQueuesAMaskedPingWithFourRandomBytes) {
    AgentRig rig;
    ASSERT_EQ(rig.agent->sendPing().getCode(), QDError::eNoError);
    ASSERT_EQ(rig.agent->sendPing().getCode(), QDError::eNoError);

    const JClientFrames wire = rig.output.wire();
    ASSERT_THAT(summariesOf(wire), ElementsAre("ping fin 4", "ping fin 4"));
    EXPECT_TRUE(wire.frames[0].masked);
    // The two pings differ in payload, since each carries its own random bytes.
    EXPECT_NE(wire.frames[0].payload, wire.frames[1].payload);
}

TEST(JWebSocketKeepAliveAgentTest, NothingIsSentBeforeTheFrameTargetIsSet) {
    JWebSocketOutputRig output;
    JWebSocketKeepAliveAgent agent(output.composer);
    const QDResult refused = agent.sendPing();
    EXPECT_EQ(refused.getCode(), QDError::eBadState);
    EXPECT_THAT(refused.getText(), StartsWith("Parameter check \"_target != nullptr\" failed at "));
    // onPing swallows the refused pong, so the only sign of it is that nothing reaches the layer
    // below.
    agent.onPing(reinterpret_cast<const uint8_t*>("x"), 1);
    EXPECT_THAT(output.lower->written(), IsEmpty());
}

}  // namespace
}  // namespace sockets::jinet
