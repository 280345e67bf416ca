// A detector that runs one plan of connector stages for its candidate on a stage director of its
// own, under a 10000 ms limit, and reports whether the plan went through. The concrete class
// composes the plan through a JPlanBuilder and may turn a failure into a candidate after all.
// Always owned by a shared pointer (its director holds it weakly as listener). Scheduler thread of
// the run only.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/JPortList.h"
#include "sockets/jinet/connect/JProxyDescriptor.h"
#include "sockets/jinet/connect/JSpecRank.h"
#include "sockets/jinet/detect/JConnectDetectorBase.h"
#include "sockets/jinet/interface/JDetectionFlags.h"
#include "sockets/jscheduler/IStageDirectorListener.h"
#include "sockets/jscheduler/JStageDirector.h"

namespace sockets::jinet {

class JPlanBuilder;

class JLinearDetectorBase : public JConnectDetectorBase,
                            public jscheduler::IStageDirectorListener,
                            public std::enable_shared_from_this<JLinearDetectorBase> {
public:
    // What every linear detector is built from; none empty.
    struct Record {
        std::shared_ptr<jscheduler::JSocketConnectManager> manager;
        jscheduler::JStageDirectorPtr director;
        JConnectionSpecPtr spec;
        JSpecExtraPtr extra;
    };

    // How long one plan may run.
    static constexpr uint32_t kRunLimitMs = 10000;
    // The port on which a plan always ends in TLS, and the one on which it never does.
    static constexpr uint16_t kTlsPort = 443;
    static constexpr uint16_t kPlainPort = 80;

    explicit JLinearDetectorBase(const Record& record);

    // Running; builds the plan and starts it. A plan that fails the builder's check runs nothing
    // and is reported as a failure inside the call.
    void start(jscheduler::IScheduler* scheduler) override;
    // A running detector becomes idle again and reports nothing; it may be started again.
    void cancel() override;

    void setPort(uint16_t port) { spec_->port = port; }
    void setByName(bool byName) { spec_->resolveByName = byName; }
    void setIpv6(bool useIpv6) { spec_->ipv6 = useIpv6; }
    void setRank(const JSpecRank& rank) { spec_->rank = rank; }
    void setDetectionFlags(const JDetectionFlags& flags) { spec_->detectionFlags = flags; }
    void setProxy(const JProxyDescriptor& proxy) { spec_->proxy = proxy; }

    void onStagesCompleted() override;
    // The base: a failure (the families redefine it).
    void onStagesFailed(QDResult result) override;
    // The detector cancelled its own director: nothing.
    void onStagesCancelled() override;
    // The limit ran out or a stage gave up: a failure, for every detector.
    void onStagesAborted() override;

protected:
    // The family's plan: the class's connect stages, then what the family adds.
    virtual void buildPlan(JPlanBuilder& builder) = 0;
    virtual void buildConnectStages(JPlanBuilder& builder) = 0;

    // Whether the product's second switch is on.
    bool productSwitchB() const;
    // The plan ends in TLS: always on port 443, never on port 80, on the others with the product's
    // second switch.
    bool callsForTls() const;
    // Succeeded, then the parallel director learns that the task ended.
    void succeed();
    // Aborts the connect manager, failed, then the task ended.
    void fail();
    // Failed without aborting the connect manager (the families' own failure reports).
    void failKeepingConnection();
    // The target answered on its plain port without tunnelling: a direct candidate there (in TLS
    // when the product's second switch is on), worth a longer wait for a better one.
    void succeedAsDirectOnPlainPort();

private:
    friend class JDetectorTestPeer;

    const jscheduler::JStageDirectorPtr director_;
};

using JLinearDetectorBasePtr = std::shared_ptr<JLinearDetectorBase>;

}  // namespace sockets::jinet
