// Test helper: runs one body stage alone over a loopback connection. The stage gets the client end
// through a simple connect manager, the test plays the server at the other end, a host records how
// the stage ends, and the scheduler runs on the test's own thread. For test programs only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sockets/jhttp/JHttpResponse.h"
#include "sockets/jhttp/JHttpStageReadBodyBase.h"
#include "sockets/jscheduler/ISchedulerClock.h"
#include "sockets/jscheduler/IStageHost.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocketSimpleManager.h"
#include "sockets/jscheduler/testing/JLoopback.h"

namespace sockets::jhttp {

// Records each notification as one line: "started", "completed", "failed <code> <text>",
// "cancelled".
class JRecordingStageHost : public jscheduler::IStageHost {
public:
    void onStageStarted() override { events.push_back("started"); }
    void onStageCompleted() override { events.push_back("completed"); }
    void onStageFailed(QDResult result) override {
        events.push_back("failed " + std::to_string(result.getCode()) + " " + result.getText());
    }
    void onStageCancelled() override { events.push_back("cancelled"); }
    uint32_t getRemainingTime() override { return 0xFFFFFFFF; }
    void getStageProgress(uint32_t& index, uint32_t& count) override {
        index = 1;
        count = 2;
    }

    // Whether the stage has ended (anything after "started").
    bool ended() const { return events.size() > 1; }

    std::vector<std::string> events;
};

class JBodyStageRig {
public:
    // Passes the rig runs before a wait counts as failed; never reached when the system works.
    static constexpr int kPatiencePasses = 1000;
    static constexpr uint32_t kPollMs = 10;

    // clock: the scheduler's clock; the real one when empty.
    explicit JBodyStageRig(jscheduler::ISchedulerClockPtr clock = nullptr)
        : scheduler(std::move(clock)), pair(jscheduler::JLoopback::connect()) {
        manager->setSocket(pair.client);
    }

    // A head with the status and fields ("Name: value"), on the client end of the connection.
    JHttpResponse head(uint32_t status, const std::vector<std::string>& fields) const {
        JHttpResponse response;
        response.setStatusLine(status, "HTTP/1.1", "Reason");
        for (const std::string& field : fields) {
            const size_t colon = field.find(": ");
            response.addHeader(field.substr(0, colon).c_str(), field.substr(colon + 2).c_str());
        }
        response.setSocket(pair.client);
        return response;
    }

    // Links the stage to the rig's host and manager, hands it the head and starts it.
    void start(const std::shared_ptr<JHttpStageReadBodyBase>& stage, const JHttpResponse& response) {
        stage->setHost(host);
        stage->setSocketManager(manager);
        stage->handleResponse(response);
        stage->start(&scheduler);
    }

    // The server sends the bytes.
    void send(const std::string& bytes) { jscheduler::JLoopback::writeAll(*pair.server, bytes); }

    // Runs passes until the condition holds; false when it never did.
    bool runUntil(const std::function<bool()>& condition) {
        for (int pass = 0; pass < kPatiencePasses; ++pass) {
            if (condition()) {
                return true;
            }
            scheduler.runOnce(kPollMs);
        }
        return condition();
    }

    // What the client end still holds for reading (read ahead included), waiting for count bytes.
    std::string leftOnConnection(size_t count) { return readLeft(*pair.client, count); }

    // What socket holds for reading (read ahead included): count bytes, waiting for them.
    static std::string readLeft(jscheduler::JSocket& socket, size_t count) {
        std::string left;
        while (left.size() < count) {
            EXPECT_EQ(socket.waitReadable(jscheduler::kLoopbackPatienceMs).getCode(), 2000u);
            uint8_t buffer[256];
            uint64_t got = 0;
            if (socket.read(buffer, std::min<uint64_t>(sizeof buffer, count - left.size()), &got).getCode() !=
                2000u) {
                break;
            }
            left.append(reinterpret_cast<const char*>(buffer), got);
        }
        return left;
    }

    jscheduler::JScheduler scheduler;
    jscheduler::JLoopbackPair pair;
    std::shared_ptr<jscheduler::JSocketSimpleManager> manager =
        std::make_shared<jscheduler::JSocketSimpleManager>();
    std::shared_ptr<JRecordingStageHost> host = std::make_shared<JRecordingStageHost>();
};

}  // namespace sockets::jhttp
