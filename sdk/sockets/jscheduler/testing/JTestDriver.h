// Test helper: a named scheduler driver thread for concurrency tests, started in a test's set-up
// and stopped in its tear-down, on which a test runs code and waits until it has run. For test
// programs only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/JSchedulerDriver.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jscheduler {

class JTestDriver {
public:
    static constexpr uint32_t kPollMs = 20;

    explicit JTestDriver(const char* name)
        : name_(name), thread_(std::make_shared<JSchedulerDriver>(QDString(name), kPollMs)) {}

    const std::string& name() const { return name_; }
    JSchedulerDriver& thread() const { return *thread_; }

    void start() const { ASSERT_EQ(thread_->start().getCode(), 2000u); }
    void stop() const {
        ASSERT_EQ(thread_->requestStop().getCode(), 2000u);
        thread_->join();
    }
    // Runs body on the driver's thread and returns once it has run.
    void run(const std::function<void(IScheduler*)>& body) const {
        const auto done = std::make_shared<JTestSignal>();
        ASSERT_EQ(thread_
                      ->injectTask(JSignalTask::make([&body, done](IScheduler* scheduler) {
                                       body(scheduler);
                                       done->set();
                                   }),
                                   false)
                      .getCode(),
                  2000u);
        ASSERT_TRUE(done->wait());
    }

private:
    const std::string name_;
    const std::shared_ptr<JSchedulerDriver> thread_;
};

}  // namespace sockets::jscheduler
