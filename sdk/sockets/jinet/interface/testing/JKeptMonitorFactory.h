// Test helper: an I/O monitor factory that keeps every monitor it makes, so that a test can read
// what each socket told its monitor and whether the socket still holds it. For test programs only.
#pragma once

#include <memory>
#include <vector>

#include "sockets/jinet/interface/ISocketIoMonitorFactory.h"
#include "sockets/jinet/interface/JInetServiceId.h"
#include "sockets/jscheduler/testing/JRecordingIoMonitor.h"

namespace sockets::jinet::testing {

class JKeptMonitorFactory : public ISocketIoMonitorFactory {
public:
    uint32_t getServiceId() const override { return eServiceIoMonitorFactory; }
    std::shared_ptr<jscheduler::ISocketIoMonitor> createIoMonitor() override {
        monitors.push_back(std::make_shared<jscheduler::JRecordingIoMonitor>());
        return monitors.back();
    }

    std::vector<std::shared_ptr<jscheduler::JRecordingIoMonitor>> monitors;  // in the order made
};

}  // namespace sockets::jinet::testing
