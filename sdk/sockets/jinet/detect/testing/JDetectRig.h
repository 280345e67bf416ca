// Test helper: what a detection run stands on, on a fake clock: the scheduler, a configuration, a
// target with a host name and a literal IPv4 address, and a fake candidate generator. wire makes a
// made detector ready to run as the processor would. For test programs only; one thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/strings/QDString.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/detect/ICandidateCollector.h"
#include "sockets/jinet/detect/testing/JFakeCandidateGenerator.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JFakeTime.h"

namespace sockets::jinet::testing {

// Counts the reports of the detectors wired to it.
class JCountingCandidateCollector : public ICandidateCollector {
public:
    void candidateSucceeded(JConnectDetectorBase* /*detector*/) override { ++succeeded; }
    void candidateFailed(JConnectDetectorBase* /*detector*/) override { ++failed; }

    int succeeded = 0;
    int failed = 0;
};

class JDetectRig {
public:
    static constexpr jscheduler::IPV4 kTargetIpv4 = 0x0A000001;

    explicit JDetectRig(uint64_t startMs = 1000000)
        : clock(std::make_shared<jscheduler::JFakeSchedulerClock>(startMs)), scheduler(clock) {}

    // The target with the host and literal address given (an empty host or 0: none).
    static JAddressPtr makeTarget(const char* host, jscheduler::IPV4 ipv4) {
        return std::make_shared<JAddress>(nullptr, QDString(host), ipv4, jscheduler::IPV6{});
    }

    void wire(JConnectDetectorBase& detector, ICandidateCollector* collector) {
        detector.setProtocol(generator.getProtocolId());
        detector.setConfig(&config);
        detector.setTarget(target, nullptr);
        detector.setCollector(collector);
    }

    // Moves the fake clock ms milliseconds, one pass of the scheduler per millisecond.
    void run(uint64_t ms) { jscheduler::runFakeMilliseconds(*clock, scheduler, ms); }
    // One pass without moving the clock: posted tasks run.
    void pass() { scheduler.runOnce(0); }

    std::shared_ptr<jscheduler::JFakeSchedulerClock> clock;
    jscheduler::JScheduler scheduler;
    JInetConfig config;
    JAddressPtr target = makeTarget("target.test", kTargetIpv4);
    JFakeCandidateGenerator generator;
};

}  // namespace sockets::jinet::testing
