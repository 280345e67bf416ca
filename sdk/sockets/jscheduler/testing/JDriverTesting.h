// Test helper: runs a piece of a test on a scheduler driver's thread (given as the driver, or by
// its identifier in the process-wide registry) and waits until it has run, so that objects that
// live on that scheduler are made, used and dropped there. For test programs only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "sockets/jscheduler/JSchedulerDriver.h"
#include "sockets/jscheduler/JSchedulerInterface.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jscheduler {

// body runs once the task that inject hands over runs, on the scheduler's thread; the call returns
// once it has run. Fails when inject's answer is not 2000.
template <class Inject>
::testing::AssertionResult runInjected(Inject&& inject, const std::function<void(IScheduler*)>& body) {
    const auto done = std::make_shared<JTestSignal>();
    const QDResult injected = inject(JSignalTask::make([&body, done](IScheduler* scheduler) {
        body(scheduler);
        done->set();
    }));
    if (injected.getCode() != QDError::eNoError) {
        return ::testing::AssertionFailure() << "the scheduler refused the work: " << injected.getCode();
    }
    if (!done->wait()) {
        return ::testing::AssertionFailure() << "the wait for the work failed";
    }
    return ::testing::AssertionSuccess();
}

// body runs in the driver's next injection step, on its thread, with its scheduler.
inline ::testing::AssertionResult runOnDriver(JSchedulerDriver& driver,
                                              const std::function<void(IScheduler*)>& body) {
    return runInjected([&](const ISchedulerTaskPtr& task) { return driver.injectTask(task, false); }, body);
}

// body runs on the thread of the registry's scheduler id, after the tasks posted to it before.
inline ::testing::AssertionResult runOnScheduler(int32_t id, const std::function<void(IScheduler*)>& body) {
    return runInjected(
        [&](const ISchedulerTaskPtr& task) { return JSchedulerInterface::postTask(id, task, false); }, body);
}

}  // namespace sockets::jscheduler
