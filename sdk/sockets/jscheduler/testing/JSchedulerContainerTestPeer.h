// Test access to a JSchedulerContainer: the maker of its drivers, so that a test can register
// drivers that fail to start or cannot be made. For test programs only; before the container is
// used from other threads.
#pragma once

#include <utility>

#include "sockets/jscheduler/JSchedulerContainer.h"

namespace sockets::jscheduler {

class JSchedulerContainerTestPeer {
public:
    using DriverFactory = JSchedulerContainer::DriverFactory;

    static void setDriverFactory(JSchedulerContainer& container, DriverFactory factory) {
        container.makeDriver_ = std::move(factory);
    }
};

}  // namespace sockets::jscheduler
