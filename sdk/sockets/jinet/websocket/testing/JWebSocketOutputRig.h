// Test helper: the output pipeline as the WebSocket filter assembles it (composer, monitor, output
// frame stream, fragmenter) over a JRecordingLowerFilter, with a real scheduler on a fake clock for
// the monitor's timer, a recording keep-alive agent behind the monitor, and a socket user that
// records the readiness it hears. Frames written below are read back with the client frame decoder.
// For tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemStore.h"
#include "sockets/jinet/websocket/IWebSocketOutputFrameTarget.h"
#include "sockets/jinet/websocket/JWebSocketFrameComposer.h"
#include "sockets/jinet/websocket/JWebSocketMonitor.h"
#include "sockets/jinet/websocket/JWebSocketOutputFragmenter.h"
#include "sockets/jinet/websocket/JWebSocketOutputFrameStream.h"
#include "sockets/jinet/websocket/JWebSocketRandomDataGenerator.h"
#include "sockets/jinet/websocket/testing/JRecordingKeepAliveAgent.h"
#include "sockets/jinet/websocket/testing/JRecordingLowerFilter.h"
#include "sockets/jinet/websocket/testing/JWebSocketClientFrameDecoder.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"

namespace sockets::jinet::testing {

// A socket user: the readiness events it heard, in order.
class JRecordingSocketUser : public jscheduler::ISocketEvent {
public:
    void handleSocketEvent(const std::shared_ptr<jscheduler::JSocket>& /*socket*/, uint32_t events) override {
        heard.push_back(events);
    }

    std::vector<uint32_t> heard;
};

class JWebSocketOutputRig {
public:
    explicit JWebSocketOutputRig(bool binary = true)
        : composer(std::make_shared<JWebSocketFrameComposer>(binary, generateWebSocketRandomData)) {
        monitor->setNext(lower);
        stream->setNext(lower);
    }

    // The socket's user monitors events through the monitor, on the rig's scheduler.
    QDResult startMonitoring(uint32_t events) { return monitor->monitor(&scheduler, events, &user); }
    // The scheduler reports readiness to the monitor, as it would to its registered listener.
    void report(uint32_t events) { monitor->handleSocketEvent(nullptr, events); }
    // Moves the fake clock on and runs the scheduler's due tasks.
    void pass(uint64_t ms) {
        clock->advance(ms);
        scheduler.runOnce(0);
    }

    // Frames as the pipeline composes them, each with a key of its own.
    JWebSocketFramePtr dataFrame(const std::string& payload, bool final = true) {
        const JWebSocketFramePtr frame = std::make_shared<QDMemStore>();
        expectComposed(composer->composeDataFrame(bytesOf(payload), payload.size(), final, *frame));
        return frame;
    }
    JWebSocketFramePtr pongFrame(const std::string& payload) {
        const JWebSocketFramePtr frame = std::make_shared<QDMemStore>();
        expectComposed(composer->composePongFrame(bytesOf(payload), payload.size(), *frame));
        return frame;
    }
    JWebSocketFramePtr pingFrame() {
        const JWebSocketFramePtr frame = std::make_shared<QDMemStore>();
        expectComposed(composer->composePingFrame(*frame));
        return frame;
    }

    // What was written below, frame by frame.
    JClientFrames wire() const { return decodeClientFrames(lower->written()); }

    std::shared_ptr<jscheduler::JFakeSchedulerClock> clock =
        std::make_shared<jscheduler::JFakeSchedulerClock>();
    jscheduler::JScheduler scheduler{clock};
    std::shared_ptr<JRecordingLowerFilter> lower = std::make_shared<JRecordingLowerFilter>();
    std::shared_ptr<JRecordingKeepAliveAgent> agent = std::make_shared<JRecordingKeepAliveAgent>();
    JRecordingSocketUser user;
    std::shared_ptr<JWebSocketFrameComposer> composer;
    std::shared_ptr<JWebSocketMonitor> monitor = std::make_shared<JWebSocketMonitor>(agent);
    std::shared_ptr<JWebSocketOutputFrameStream> stream =
        std::make_shared<JWebSocketOutputFrameStream>(monitor);
    JWebSocketOutputFragmenter fragmenter{composer, stream};

private:
    static const uint8_t* bytesOf(const std::string& text) {
        return reinterpret_cast<const uint8_t*>(text.data());
    }
    static void expectComposed(const QDResult& composed) {
        EXPECT_EQ(composed.getCode(), QDError::eNoError) << composed.getText();
    }
};

}  // namespace sockets::jinet::testing
