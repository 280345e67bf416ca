// Test helper: a candidate generator whose detectors run the real detector base with a plan of one
// stage that waits for the test's command (succeed, fail with a result) and otherwise hangs. It
// keeps every detector it made under a name that tells the variant: "direct dns/6 :443",
// "proxy ip/4 :443 HTTP=10.0.0.9:8080". Direct ranks follow the port (443: 200, other: 180) with
// the by-name and IPv6 bonuses unless directRank says otherwise. For test programs only; one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/detect/JLinearDetectorBase.h"
#include "sockets/jinet/detect/testing/JDetectorRecordBuilder.h"
#include "sockets/jinet/protocol/ICandidateGenerator.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"
#include "sockets/jscheduler/JStageBase.h"

namespace sockets::jinet::testing {

// A stage that ends only when told to; notes its starts in a shared log under its detector's name.
class JCommandedStage : public jscheduler::JStageBase {
public:
    void start(jscheduler::IScheduler* /*scheduler*/) override {
        ++starts;
        if (startLog != nullptr) {
            startLog->push_back(name);
        }
        notifyStarted();
    }
    void cancel() override { ++cancels; }

    void succeed() { notifyCompleted(); }
    void fail(QDResult result) { notifyFailed(std::move(result)); }
    void giveUp() { notifyCancelled(); }

    int starts = 0;
    int cancels = 0;
    std::string name;
    std::vector<std::string>* startLog = nullptr;  // not owned; may be null
};

class JFakeDetector : public JLinearDetectorBase {
public:
    explicit JFakeDetector(const Record& record) : JLinearDetectorBase(record) {}

    void setExtraWait(bool extraWait) { extraWait_ = extraWait; }
    JCommandedStage& stage() { return *stage_; }
    // Ends the running plan as commanded.
    void succeed() { stage_->succeed(); }
    void fail(QDResult result = QDResult(2008u)) { stage_->fail(std::move(result)); }

protected:
    void buildPlan(JPlanBuilder& builder) override { buildConnectStages(builder); }
    void buildConnectStages(JPlanBuilder& builder) override {
        builder.getTarget().stageSubmitter->submitStage(stage_, "FAKE");
    }

private:
    const std::shared_ptr<JCommandedStage> stage_ = std::make_shared<JCommandedStage>();
};

class JFakeCandidateGenerator : public ICandidateGenerator {
public:
    uint32_t getProtocolId() const override { return eProtocolJedi; }
    const char* getProtocolName() const override { return "Jedi"; }

    std::shared_ptr<JLinearDetectorBase> createDirectDetector(bool byName, bool useIpv6,
                                                              const TPortList& ports,
                                                              uint32_t index) const override {
        const uint32_t port = ports.at(index);
        if (refuse) {
            return nullptr;
        }
        auto detector = std::make_shared<JFakeDetector>(makeDetectorRecord());
        detector->setPort(static_cast<uint16_t>(port));
        detector->setByName(byName);
        detector->setIpv6(useIpv6);
        const JSpecRank rank = directRank ? directRank(port) : JSpecRank(port == 443 ? 200 : 180);
        detector->setRank(JSpecRank::withBonus(rank, byName, useIpv6));
        keep("direct " + variant(byName, useIpv6) + " :" + std::to_string(port), detector);
        return detector;
    }

    std::shared_ptr<JLinearDetectorBase> createProxyDetector(bool byName, bool useIpv6,
                                                             const JProxyDescriptor& proxy,
                                                             const JSpecRank& rank,
                                                             const JDetectionFlags& flags,
                                                             const TPortList& /*ports*/) const override {
        if (refuse) {
            return nullptr;
        }
        auto detector = std::make_shared<JFakeDetector>(makeDetectorRecord());
        detector->setPort(443);
        detector->setByName(byName);
        detector->setIpv6(useIpv6);
        detector->setRank(rank);
        detector->setProxy(proxy);
        detector->setDetectionFlags(flags);
        keep("proxy " + variant(byName, useIpv6) + " :443 " + proxy.toString().c_str(), detector);
        return detector;
    }

    // The detector made under name; a failed expectation and empty when there is none.
    std::shared_ptr<JFakeDetector> get(const std::string& name) const {
        const auto found = made.find(name);
        EXPECT_NE(found, made.end()) << name;
        return found != made.end() ? found->second : nullptr;
    }

    std::function<JSpecRank(uint32_t port)> directRank;  // level of a direct detector for a port
    bool refuse = false;                                 // make no detector
    mutable std::map<std::string, std::shared_ptr<JFakeDetector>> made;
    mutable std::vector<std::string> order;    // names in the order made
    mutable std::vector<std::string> started;  // names in the order their plans started

private:
    static std::string variant(bool byName, bool useIpv6) {
        return std::string(byName ? "dns" : "ip") + "/" + (useIpv6 ? "6" : "4");
    }
    void keep(const std::string& name, const std::shared_ptr<JFakeDetector>& detector) const {
        detector->stage().name = name;
        detector->stage().startLog = &started;
        made[name] = detector;
        order.push_back(name);
    }
};

}  // namespace sockets::jinet::testing
