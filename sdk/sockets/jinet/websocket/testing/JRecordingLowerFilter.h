// Test helper: a JFakeLowerFilter that also stands for the socket's end of the chain in monitoring,
// closing and shutting down: it records every registration (scheduler, events, listener), close and
// shutdown instead of passing them on, and can refuse registrations. For tests only.
#pragma once

#include <cstdint>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/jscheduler/testing/JFakeLowerFilter.h"

namespace sockets::jinet::testing {

struct JRegistration {
    jscheduler::IScheduler* scheduler = nullptr;
    uint32_t events = 0;
    jscheduler::ISocketEvent* listener = nullptr;
};

class JRecordingLowerFilter : public jscheduler::JFakeLowerFilter {
public:
    // Registrations answer this code (recorded all the same); 0 for none.
    void failMonitoring(QDResultCode code) { _monitorFailure = code; }

    QDResult monitor(jscheduler::IScheduler* scheduler, uint32_t events,
                     jscheduler::ISocketEvent* listener) override {
        _registrations.push_back({scheduler, events, listener});
        if (_monitorFailure != 0) {
            return QDResult(_monitorFailure, "scripted monitoring failure");
        }
        return QDError::eNoError;
    }
    void close() override { ++_closes; }
    void shutdown(int how) override { _shutdowns.push_back(how); }

    const std::vector<JRegistration>& registrations() const { return _registrations; }
    // The last registration; an empty one before the first.
    JRegistration registration() const {
        return _registrations.empty() ? JRegistration{} : _registrations.back();
    }
    int closes() const { return _closes; }
    const std::vector<int>& shutdowns() const { return _shutdowns; }

private:
    QDResultCode _monitorFailure = 0;
    std::vector<JRegistration> _registrations;
    int _closes = 0;
    std::vector<int> _shutdowns;
};

}  // namespace sockets::jinet::testing
