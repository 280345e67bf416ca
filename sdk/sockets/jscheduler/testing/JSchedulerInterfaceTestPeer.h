// Test access to the process-wide scheduler registry: replaces the maker of its drivers, so that
// code which creates its scheduler through JSchedulerInterface (an HTTP session, for one) runs on a
// fake clock, and lets a test wait until such a scheduler has caught up with its clock. For test
// programs only; the maker is set while the registry is initialised, before other threads use it,
// and lasts as long as the registry: the last shutdown drops it.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/ISchedulerClock.h"
#include "sockets/jscheduler/JSchedulerContainer.h"
#include "sockets/jscheduler/JSchedulerDriver.h"
#include "sockets/jscheduler/JSchedulerInterface.h"
#include "sockets/jscheduler/testing/JSchedulerContainerTestPeer.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jscheduler {

class JSchedulerInterfaceTestPeer {
public:
    using DriverFactory = JSchedulerContainerTestPeer::DriverFactory;

    // Drivers made from now on come from factory; false when the registry is not initialised.
    static bool setDriverFactory(DriverFactory factory) {
        const std::shared_ptr<JSchedulerContainer> container = registeredContainer();
        if (container == nullptr) {
            return false;
        }
        JSchedulerContainerTestPeer::setDriverFactory(*container, std::move(factory));
        return true;
    }

    // Drivers made from now on measure due times on clock (null: the uptime clock again).
    static bool useClock(ISchedulerClockPtr clock) {
        return setDriverFactory([clock = std::move(clock)](const QDString& name, uint32_t pollMs) {
            return std::make_shared<JSchedulerDriver>(name, pollMs, clock);
        });
    }

    // Waits until the scheduler under id has run every timer due by its clock's present time: a
    // timer armed for now fires after every one due earlier or armed before it for the same time.
    // False when the scheduler refuses the timer or the wait fails.
    static bool runDueTimers(int32_t id) {
        const auto ran = std::make_shared<JTestSignal>();
        const QDResult posted =
            JSchedulerInterface::postTimedTask(id, JSignalTask::make([ran](IScheduler*) { ran->set(); }), 0);
        return posted.getCode() == QDError::eNoError && ran->wait();
    }

private:
    // The registry's container, held for the caller; empty while not initialised. Defined beside
    // the registry in JSchedulerInterface.cpp.
    static std::shared_ptr<JSchedulerContainer> registeredContainer();
};

}  // namespace sockets::jscheduler
