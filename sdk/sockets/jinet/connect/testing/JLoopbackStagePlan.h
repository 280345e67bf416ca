// Test helper: connector stages in a plan over the client end of a loopback TCP connection (a
// connect manager that hands that socket to every stage), on a scheduler whose clock moves only
// when the test moves it; the test plays the peer on the server end with plain reads and writes.
// For test programs only; one thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/connect/JConnectorStageBase.h"
#include "sockets/jinet/connect/testing/JPlanRunner.h"
#include "sockets/jscheduler/JSocketSimpleManager.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JLoopback.h"

namespace sockets::jinet::testing {

class JLoopbackStagePlan {
public:
    // The plan's overall time-out on the fake clock.
    static constexpr uint32_t kTimeoutMs = 60000;

    JLoopbackStagePlan() : scheduler_(clock_) {}

    // A new connection and a new plan of the stages, started.
    void start(const std::vector<JConnectorStageBasePtr>& stages) {
        pair_ = jscheduler::JLoopback::connect();
        const auto manager = std::make_shared<jscheduler::JSocketSimpleManager>();
        manager->setSocket(pair_.client);
        runner_ = JPlanRunner::make();
        for (const JConnectorStageBasePtr& stage : stages) {
            stage->setConnectManager(manager);
            runner_->add(stage);
        }
        runner_->start(scheduler_, kTimeoutMs);
    }

    // Exactly count bytes the client sent.
    std::string take(size_t count) {
        jscheduler::JLoopback::waitForBytes(*pair_.server, static_cast<uint32_t>(count));
        std::string bytes(count, '\0');
        uint64_t got = 0;
        EXPECT_EQ(pair_.server->read(reinterpret_cast<uint8_t*>(bytes.data()), count, &got).getCode(), 2000u);
        EXPECT_EQ(got, count);
        return bytes;
    }
    // Sends bytes to the client, then runs passes until the client has taken all it holds or the
    // plan ended.
    void serve(const std::string& bytes) {
        jscheduler::JLoopback::writeAll(*pair_.server, bytes);
        jscheduler::JLoopback::waitForBytes(*pair_.client, static_cast<uint32_t>(bytes.size()));
        for (int pass = 0; pass < JPlanRunner::kPatiencePasses && runner_->calls() == 0 &&
                           pair_.client->getBytesAvailable() != 0;
             ++pass) {
            scheduler_.runOnce(JPlanRunner::kPassMs);
        }
    }
    // Moves the clock on and runs what fell due.
    void advance(uint64_t ms) {
        clock_->advance(ms);
        scheduler_.runOnce(0);
    }
    bool runUntilEnded() { return runner_->runUntilEnded(scheduler_); }

    JPlanRunner& runner() { return *runner_; }
    JWatchingScheduler& scheduler() { return scheduler_; }
    const jscheduler::JSocketPtr& client() const { return pair_.client; }
    const jscheduler::JSocketPtr& server() const { return pair_.server; }

private:
    const std::shared_ptr<jscheduler::JFakeSchedulerClock> clock_ =
        std::make_shared<jscheduler::JFakeSchedulerClock>();
    JWatchingScheduler scheduler_;
    jscheduler::JLoopbackPair pair_;
    std::shared_ptr<JPlanRunner> runner_;
};

}  // namespace sockets::jinet::testing
