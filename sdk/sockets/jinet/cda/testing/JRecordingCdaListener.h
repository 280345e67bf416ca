// Test helper: stands for the CDA provider as the listener of all three detection runs and records
// each report: which run, the address (its description; "(empty)" for the empty address), the fake
// clock's time and how many entries the run's collector held at that moment. For test programs only;
// the run's scheduler thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/cda/ICdaListener.h"
#include "sockets/jinet/cda/ICdaStartupListener.h"
#include "sockets/jinet/cda/ICdaVerifyListener.h"
#include "sockets/jinet/detect/JSpecCollector.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"

namespace sockets::jinet::testing {

class JRecordingCdaListener : public ICdaListener, public ICdaStartupListener, public ICdaVerifyListener {
public:
    struct Report {
        std::string run;      // "cda", "startup" or "verify"
        JAddressPtr address;  // as reported
        std::string text;     // the address's description, "(empty)" for the empty address
        uint64_t atMs;        // the fake clock's milliseconds
        size_t collected;     // the collector's entries when the report came
    };

    // Not owned: both outlive the recorder.
    JRecordingCdaListener(jscheduler::JFakeSchedulerClock& clock, const JSpecCollector& collector)
        : clock_(clock), collector_(collector) {}

    void cdaFinished(const JAddressPtr& address) override { record("cda", address); }
    void startupFinished(const JAddressPtr& address) override { record("startup", address); }
    void verifyFinished(const JAddressPtr& address) override { record("verify", address); }

    std::vector<Report> reports;
    // Called after each report is recorded, as the provider's own reaction (dropping the run); none
    // when empty.
    std::function<void()> onReport;

private:
    void record(const char* run, const JAddressPtr& address) {
        const bool empty =
            address == nullptr || (address->getHostName().getLength() == 0 && address->getIPv4Address() == 0);
        reports.push_back({run, address, empty ? "(empty)" : address->getDescription().c_str(),
                           clock_.getMilliseconds(), collector_.getEntries().size()});
        if (onReport) {
            onReport();
        }
    }

    jscheduler::JFakeSchedulerClock& clock_;
    const JSpecCollector& collector_;
};

}  // namespace sockets::jinet::testing
