// Test helper: a scheduler thread in the process-wide registry, as a session has one, made with the
// helper and destroyed with it, on which a test runs code and waits until it has run. Objects that
// post their tasks by the scheduler's identifier (server agents, parse managers) run on it. For
// test programs only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/JSchedulerInterface.h"
#include "sockets/jscheduler/testing/JDriverTesting.h"

namespace comm::http {

class RegisteredTestScheduler {
public:
    static constexpr uint32_t kPollMs = 20;

    explicit RegisteredTestScheduler(const char* name) {
        sockets::jscheduler::JSchedulerInterface::initialize();
        created_ = sockets::jscheduler::JSchedulerInterface::createScheduler(QDString(name), kPollMs, id_);
    }
    ~RegisteredTestScheduler() {
        if (!created_._isQDResultError()) {
            EXPECT_EQ(sockets::jscheduler::JSchedulerInterface::destroySchedulerSync(id_).getCode(),
                      QDError::eNoError);
        }
        sockets::jscheduler::JSchedulerInterface::shutdown();
    }
    RegisteredTestScheduler(const RegisteredTestScheduler&) = delete;
    RegisteredTestScheduler& operator=(const RegisteredTestScheduler&) = delete;

    // What creating the scheduler answered.
    const QDResult& created() const { return created_; }
    int32_t id() const { return id_; }

    // Runs body on the scheduler's thread, after the tasks posted to it before, and returns once it
    // has run.
    ::testing::AssertionResult run(const std::function<void(sockets::jscheduler::IScheduler*)>& body) {
        return sockets::jscheduler::runOnScheduler(id_, body);
    }

private:
    QDResult created_;
    int32_t id_ = 0;  // the registry's identifier
};

}  // namespace comm::http
