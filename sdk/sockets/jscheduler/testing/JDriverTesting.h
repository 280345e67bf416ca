// Test helper: runs a piece of a test on a scheduler driver's thread and waits until it has run,
// so that objects that live on that scheduler are made, used and dropped there. For test programs
// only.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "sockets/jscheduler/JSchedulerDriver.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jscheduler {

// body runs in the driver's next injection step, on its thread, with its scheduler; the call
// returns once it has run. Fails when the driver refuses the work.
inline ::testing::AssertionResult runOnDriver(JSchedulerDriver& driver,
                                              const std::function<void(IScheduler*)>& body) {
    const auto done = std::make_shared<JTestSignal>();
    const QDResult injected = driver.injectTask(JSignalTask::make([&body, done](IScheduler* scheduler) {
                                                    body(scheduler);
                                                    done->set();
                                                }),
                                                false);
    if (injected.getCode() != QDError::eNoError) {
        return ::testing::AssertionFailure() << "the driver refused the work: " << injected.getCode();
    }
    if (!done->wait()) {
        return ::testing::AssertionFailure() << "the wait for the work failed";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace sockets::jscheduler
