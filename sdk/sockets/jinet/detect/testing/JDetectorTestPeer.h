// Test helper: builds a linear detector's plan into a recording plan fixture exactly as the
// detector's start fills its plan target, without running anything; shows the detector's stage
// director. For test programs only.
#pragma once

#include <string>
#include <vector>

#include "sockets/jinet/detect/JLinearDetectorBase.h"
#include "sockets/jinet/protocol/testing/JPlanFixture.h"

namespace sockets::jinet {

class JDetectorTestPeer {
public:
    // The detector must use fixture's configuration; the plan as the fixture describes it.
    static std::vector<std::string> plan(JLinearDetectorBase& detector, testing::JPlanFixture& fixture) {
        fixture.target.spec = detector.spec_;
        fixture.target.tls = detector.callsForTls();
        fixture.target.ping = detector.extra_->verified;
        fixture.target.byName = detector.spec_->resolveByName;
        fixture.target.strict = true;
        fixture.target.useIpv6 = detector.spec_->ipv6;
        detector.buildPlan(fixture.builder);
        return fixture.plan();
    }

    // The stage director the detector runs its plan on.
    static const jscheduler::JStageDirectorPtr& director(const JLinearDetectorBase& detector) {
        return detector.director_;
    }
};

}  // namespace sockets::jinet
