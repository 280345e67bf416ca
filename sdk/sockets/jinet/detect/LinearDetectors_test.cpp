/*
 * Checks each linear detector variant in two tables and three single tests. Each test makes a
 * fresh detector through a Make closure. The plan table gives the detector the fixture's
 * configuration, a by-name target, and an optional port and proxy. It then compares the stage
 * descriptions the detector builds, and the type, port, rank, verified flag and source it leaves
 * in its spec and extra. The failure table wires a detector to a counting collector and feeds
 * onStagesFailed one result code. It then checks which report the collector got, the final state,
 * and what the spec ends as.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "sockets/jhttp/JHttpResponse.h"
#include "sockets/jinet/detect/JHttpDirectDetector.h"
#include "sockets/jinet/detect/JHttpHttpProxyDetector.h"
#include "sockets/jinet/detect/JHttpSocksProxyDetector.h"
#include "sockets/jinet/detect/JHttpsDirectDetector443.h"
#include "sockets/jinet/detect/JHttpsDirectDetectorOther.h"
#include "sockets/jinet/detect/JHttpsHttpProxyDetector.h"
#include "sockets/jinet/detect/JHttpsSocksProxyDetector.h"
#include "sockets/jinet/detect/JHttpsTransparentProxyDetector.h"
#include "sockets/jinet/detect/JJediDirectDetector443.h"
#include "sockets/jinet/detect/JJediDirectDetectorOther.h"
#include "sockets/jinet/detect/JJediHttpProxyDetector.h"
#include "sockets/jinet/detect/JJediSocksProxyDetector.h"
#include "sockets/jinet/detect/JJediTransparentProxyDetector.h"
#include "sockets/jinet/detect/testing/JDetectRig.h"
#include "sockets/jinet/detect/testing/JDetectorRecordBuilder.h"
#include "sockets/jinet/detect/testing/JDetectorTestPeer.h"
#include "sockets/jinet/interface/JInetProductConfig.h"

namespace sockets::jinet {
namespace {

using testing::makeDetectorRecord;
using Make = std::function<JLinearDetectorBasePtr()>;

// The detectors under test, as the protocol objects would make them: by host name over IPv4.
template <class Detector>
Make plain() {
    // The closure makes a new detector from a fresh record on each call, so no two test rows share
    // a connect manager, director, spec or extra.
    return [] { return std::make_shared<Detector>(makeDetectorRecord()); };
}
template <class Detector>
Make ranked() {
    // Passes the two extra constructor arguments as true and false; every row built this way
    // expects a nonzero rank value in the table.
    return [] { return std::make_shared<Detector>(makeDetectorRecord(), true, false); };
}
template <class Detector>
Make jedi(uint32_t preferImitationTls) {
    // Captures preferImitationTls by value, so the closure outlives the call and each detector it
    // makes gets the same first constructor argument.
    return
        [preferImitationTls] { return std::make_shared<Detector>(preferImitationTls, makeDetectorRecord()); };
}
template <class Detector>
Make jediRanked(uint32_t preferImitationTls) {
    return [preferImitationTls] {
        return std::make_shared<Detector>(preferImitationTls, makeDetectorRecord(), true, false);
    };
}

// Installs a product configuration whose last constructor argument is on; the rows show its effect
// on the plan. HttpsOther8443Off and HttpsOther8443On differ only in the trailing "SSL=TLS" stage.
// JediOther563Off gives type 1 without SSL, while On gives type 32 with "SSL=TLS". It is called
// before the detector plans, since the plan reads the configuration.
void setSwitchB(JInetConfig& config, bool on) {
    EXPECT_EQ(config
                  .setProductConfig(std::make_shared<JInetProductConfig>(1, 1, "Software/Vantor/TestProduct",
                                                                         "", "", false, on))
                  .getCode(),
              2000u);
}

// The proxy of a proxy detector, as the protocol object hands it over.
JProxyDescriptor proxyOfKind(uint32_t kind) {
    // Every proxy row expects the first stage to connect to this host and port: "TCP
    // connect=direct(0 0 1) proxy.test:3128".
    return JProxyDescriptor(kind, QDString("proxy.test"), 0x0A000009, jscheduler::IPV6{}, 3128);
}

// One row of the plan table. port and proxyKind are inputs, type through verified are expected
// spec and extra values, and plan is the expected stage list in order.
struct PlanCase {
    const char* name;
    Make make;
    uint16_t port;       // given by the protocol object; 0: the class fixes it
    uint32_t proxyKind;  // given by the protocol object; 0: none
    bool switchB;
    uint32_t type;
    // specPort and describedPort can differ. For example, the transparent rows expect spec port
    // 443 while getPort gives 80, and their plan connects to target.test:80 before the TRANSPARENT
    // stage to :443.
    uint16_t specPort;
    uint16_t describedPort;
    // A zero skips the rank check, as in every plain and jedi row, whose detectors are made
    // without the extra arguments.
    uint32_t rank;  // value; 0: left to the protocol object
    // The peer copies this into the fixture's ping flag before building, so it shapes the plan as
    // well as being checked.
    bool verified;
    std::vector<std::string> plan;
};

// Parameterised over PlanCase; each row becomes one named test instance.
class LinearDetectorPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(LinearDetectorPlanTest, SetsItsCandidateAndBuildsItsPlan) {
    const PlanCase& c = GetParam();
    // Supplies the configuration, the recording plan builder and the plan target that
    // JDetectorTestPeer::plan fills.
    testing::JPlanFixture fixture;
    setSwitchB(fixture.config, c.switchB);
    const JLinearDetectorBasePtr detector = c.make();
    // The peer requires the detector to use the fixture's configuration, so this must precede the
    // plan call.
    detector->setConfig(&fixture.config);
    // All rows resolve by name, which is why every expected stage names target.test rather than an
    // address.
    detector->setByName(true);
    // A zero port keeps the port the class fixes. HttpsDirect443 is given 0 and still ends with
    // spec port, described port and connect target all 443.
    if (c.port != 0) {
        detector->setPort(c.port);
    }
    // A zero kind leaves the detector without a proxy; kind 1 or 2 routes the first connect to
    // proxy.test:3128.
    if (c.proxyKind != 0) {
        detector->setProxy(proxyOfKind(c.proxyKind));
    }
    // Builds the plan without running it and compares the whole ordered list, so a missing, extra
    // or reordered stage fails the row.
    EXPECT_EQ(JDetectorTestPeer::plan(*detector, fixture), c.plan);
    // The builder's own consistency check must pass too, with the same success code setSwitchB
    // expects.
    EXPECT_EQ(fixture.builder.checkPlan().getCode(), 2000u);
    // The spec is read after planning, so these checks cover values the detector sets while
    // building its plan.
    EXPECT_EQ(detector->getSpec()->type, c.type);
    EXPECT_EQ(detector->getSpec()->port, c.specPort);
    EXPECT_EQ(detector->getPort(), c.describedPort);
    // Only rows with a nonzero rank check it: 203 for the 443 direct rows, 183 for other ports,
    // 163 for transparent.
    if (c.rank != 0) {
        EXPECT_EQ(detector->getSpec()->rank.getValue(), c.rank);
    }
    EXPECT_EQ(detector->getExtra()->verified, c.verified);
    // Every row expects the same source, whatever the variant.
    EXPECT_EQ(detector->getSpec()->source, eSourceCda);
}

// The name lambda turns each row's name into the test suffix, so a failure reads like
// LinearDetectorPlanTest.SetsItsCandidateAndBuildsItsPlan/Table.HttpsTransparent.
INSTANTIATE_TEST_SUITE_P(
    Table, LinearDetectorPlanTest,
    ::testing::Values(PlanCase{"HttpDirect80",
                               plain<JHttpDirectDetector>(),
                               80,
                               0,
                               true,
                               1,
                               80,
                               80,
                               0,
                               true,
                               {"TCP connect=direct(1 0 1) target.test:80",
                                "HTTP PING=http-ping(1 1) target.test:80 listener*"}},
                      PlanCase{
                          "HttpSocks",
                          plain<JHttpSocksProxyDetector>(),
                          80,
                          2,
                          false,
                          4,
                          80,
                          80,
                          0,
                          false,
                          {"TCP connect=direct(0 0 1) proxy.test:3128", "SOCKS=socks(1 1) target.test:80"}},
                      PlanCase{"HttpHttpProxy",
                               plain<JHttpHttpProxyDetector>(),
                               80,
                               1,
                               false,
                               2,
                               80,
                               80,
                               0,
                               true,
                               {"TCP connect=direct(0 0 1) proxy.test:3128",
                                "HTTP proxy=http-ping(1 1) target.test:80 abs listener"}},
                      PlanCase{"HttpsDirect443",
                               ranked<JHttpsDirectDetector443>(),
                               0,
                               0,
                               false,
                               32,
                               443,
                               443,
                               203,
                               true,
                               {"TCP connect=direct(1 0 1) target.test:443", "SSL=TLS"}},
                      PlanCase{"HttpsOther8443Off",
                               ranked<JHttpsDirectDetectorOther>(),
                               8443,
                               0,
                               false,
                               32,
                               8443,
                               8443,
                               183,
                               true,
                               {"TCP connect=direct(1 0 1) target.test:8443"}},
                      PlanCase{"HttpsOther8443On",
                               ranked<JHttpsDirectDetectorOther>(),
                               8443,
                               0,
                               true,
                               32,
                               8443,
                               8443,
                               183,
                               true,
                               {"TCP connect=direct(1 0 1) target.test:8443", "SSL=TLS"}},
                      PlanCase{"HttpsSocks",
                               plain<JHttpsSocksProxyDetector>(),
                               443,
                               2,
                               false,
                               4,
                               443,
                               443,
                               0,
                               true,
                               {"TCP connect=direct(0 0 1) proxy.test:3128",
                                "SOCKS=socks(1 1) target.test:443", "SSL=TLS"}},
                      PlanCase{"HttpsHttpProxy",
                               plain<JHttpsHttpProxyDetector>(),
                               0,
                               1,
                               false,
                               2,
                               443,
                               443,
                               0,
                               true,
                               {"TCP connect=direct(0 0 1) proxy.test:3128",
                                "HTTP proxy=connect(1 1) target.test:443 listener", "SSL=TLS"}},
                      PlanCase{"HttpsTransparent",
                               ranked<JHttpsTransparentProxyDetector>(),
                               0,
                               0,
                               false,
                               8,
                               443,
                               80,
                               163,
                               true,
                               {"TCP connect=direct(1 0 1) target.test:80",
                                "TRANSPARENT=connect(0 0) target.test:443 listener", "SSL=TLS"}},
                      PlanCase{"JediDirect443",
                               jediRanked<JJediDirectDetector443>(1),
                               0,
                               0,
                               false,
                               32,
                               443,
                               443,
                               203,
                               true,
                               {"TCP connect=direct(1 0 1) target.test:443", "SSL=imitation TLS",
                                "JEDI PING=jedi-ping*", "JEDI PING=jedi-ping*", "JEDI PING=jedi-ping*"}},
                      PlanCase{"JediOther563Off",
                               jediRanked<JJediDirectDetectorOther>(0),
                               563,
                               0,
                               false,
                               1,
                               563,
                               563,
                               183,
                               true,
                               {"TCP connect=direct(1 0 1) target.test:563", "JEDI PING=jedi-ping*",
                                "JEDI PING=jedi-ping*", "JEDI PING=jedi-ping*"}},
                      PlanCase{"JediOther563On",
                               jediRanked<JJediDirectDetectorOther>(0),
                               563,
                               0,
                               true,
                               32,
                               563,
                               563,
                               183,
                               true,
                               {"TCP connect=direct(1 0 1) target.test:563", "SSL=TLS",
                                "JEDI PING=jedi-ping*", "JEDI PING=jedi-ping*", "JEDI PING=jedi-ping*"}},
                      PlanCase{"JediOther80On",
                               jediRanked<JJediDirectDetectorOther>(0),
                               80,
                               0,
                               true,
                               32,
                               80,
                               80,
                               183,
                               true,
                               {"TCP connect=direct(1 0 1) target.test:80", "JEDI PING=jedi-ping*",
                                "JEDI PING=jedi-ping*", "JEDI PING=jedi-ping*"}},
                      PlanCase{"JediSocks",
                               jedi<JJediSocksProxyDetector>(0),
                               443,
                               2,
                               false,
                               4,
                               443,
                               443,
                               0,
                               false,
                               {"TCP connect=direct(0 0 1) proxy.test:3128",
                                "SOCKS=socks(1 1) target.test:443", "SSL=TLS"}},
                      PlanCase{"JediHttpProxy",
                               jedi<JJediHttpProxyDetector>(0),
                               0,
                               1,
                               false,
                               2,
                               443,
                               443,
                               0,
                               false,
                               {"TCP connect=direct(0 0 1) proxy.test:3128",
                                "HTTP proxy=connect(1 1) target.test:443 listener", "SSL=TLS"}},
                      PlanCase{"JediTransparent",
                               jediRanked<JJediTransparentProxyDetector>(0),
                               0,
                               0,
                               false,
                               8,
                               443,
                               80,
                               163,
                               false,
                               {"TCP connect=direct(1 0 1) target.test:80",
                                "TRANSPARENT=connect(0 0) target.test:443 listener", "SSL=TLS"}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

// One row of the failure table. code goes to onStagesFailed; succeeded says which single report
// the collector must get; verified, type, port and extraWait are the expected values afterwards.
struct FailureCase {
    const char* name;
    Make make;
    uint32_t code;
    bool switchB;
    bool succeeded;
    bool verified;
    uint32_t type;
    uint16_t port;
    // Expected hasExtraWait after the failure; only the transparent not-found rows expect true.
    bool extraWait;
};

class LinearDetectorFailureTest : public ::testing::TestWithParam<FailureCase> {};

// The same code can be reported either way depending on the class. For example, 4005 makes
// JHttpDirectDetector report success, unverified, but makes JHttpsDirectDetector443 report
// failure, verified.
TEST_P(LinearDetectorFailureTest, AFailedPlanIsReportedAsTheTableSays) {
    const FailureCase& c = GetParam();
    // The rig supplies the configuration, the target "target.test" and the fake generator whose
    // protocol id wire gives the detector.
    testing::JDetectRig rig;
    // The switch changes the outcome's type here too: HttpsTransparentNotFoundOff ends with type
    // 1, while the On row ends with type 32, both on port 80.
    setSwitchB(rig.config, c.switchB);
    testing::JCountingCandidateCollector reports;
    const JLinearDetectorBasePtr detector = c.make();
    // Wiring must come first, or the failure report would have no collector to reach.
    rig.wire(*detector, &reports);
    // Calls the failure handler directly, with no plan built or run. The resulting spec therefore
    // depends only on the code, the class and the configuration.
    detector->onStagesFailed(QDResult(c.code));
    // Exactly one report is expected, never both and never none.
    EXPECT_EQ(reports.succeeded, c.succeeded ? 1 : 0);
    EXPECT_EQ(reports.failed, c.succeeded ? 0 : 1);
    // The detector's state must match the report: eSucceeded with a success report, eFailed
    // otherwise.
    EXPECT_EQ(detector->getState(),
              c.succeeded ? JConnectDetectorBase::eSucceeded : JConnectDetectorBase::eFailed);
    EXPECT_EQ(detector->getExtra()->verified, c.verified);
    EXPECT_EQ(detector->getSpec()->type, c.type);
    // Port 0 in the HttpDirect rows: no port was set on those detectors before the failure.
    EXPECT_EQ(detector->getSpec()->port, c.port);
    EXPECT_EQ(detector->hasExtraWait(), c.extraWait);
}

// The row name becomes the test suffix, as in the plan table.
INSTANTIATE_TEST_SUITE_P(
    Table, LinearDetectorFailureTest,
    ::testing::Values(
        FailureCase{"HttpDirectAuth", plain<JHttpDirectDetector>(), 4005, false, true, false, 1, 0, false},
        FailureCase{"HttpDirectNotFound", plain<JHttpDirectDetector>(), 2008, false, false, true, 1, 0,
                    false},
        FailureCase{"HttpProxyAuth", plain<JHttpHttpProxyDetector>(), 4005, false, true, false, 2, 0, false},
        FailureCase{"HttpsProxyAuth", plain<JHttpsHttpProxyDetector>(), 4005, false, true, false, 2, 443,
                    false},
        FailureCase{"HttpsProxyOther", plain<JHttpsHttpProxyDetector>(), 4003, false, false, true, 2, 443,
                    false},
        FailureCase{"HttpsTransparentAuth", ranked<JHttpsTransparentProxyDetector>(), 4005, false, true,
                    false, 8, 443, false},
        FailureCase{"HttpsTransparentNotFoundOff", ranked<JHttpsTransparentProxyDetector>(), 2008, false,
                    true, false, 1, 80, true},
        FailureCase{"HttpsTransparentNotFoundOn", ranked<JHttpsTransparentProxyDetector>(), 2008, true, true,
                    false, 32, 80, true},
        FailureCase{"HttpsDirectAuth", ranked<JHttpsDirectDetector443>(), 4005, false, false, true, 32, 443,
                    false},
        FailureCase{"JediProxyAuth", jedi<JJediHttpProxyDetector>(0), 4005, false, true, false, 2, 443,
                    false},
        FailureCase{"JediProxyNotFound", jedi<JJediHttpProxyDetector>(0), 2008, false, false, false, 2, 443,
                    false},
        FailureCase{"JediTransparentNotFoundOn", jediRanked<JJediTransparentProxyDetector>(0), 2008, true,
                    true, false, 32, 80, true},
        FailureCase{"JediTransparentAuth", jediRanked<JJediTransparentProxyDetector>(0), 4005, false, true,
                    false, 8, 443, false},
        FailureCase{"JediDirectAuth", jediRanked<JJediDirectDetector443>(0), 4005, false, false, true, 32,
                    443, false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Unlike the failure rows, where a transparent detector reports success on 2008, an abort always
// reports failure. The spec keeps the transparent type rather than switching to a direct one.
TEST(LinearDetectorTest, AnAbortedPlanFailsEvenForATransparentDetector) {
    testing::JDetectRig rig;
    testing::JCountingCandidateCollector reports;
    // Built with false as the third argument, unlike the jediRanked rows.
    const auto detector =
        std::make_shared<JJediTransparentProxyDetector>(0, makeDetectorRecord(), false, false);
    rig.wire(*detector, &reports);
    detector->onStagesAborted();
    EXPECT_EQ(reports.failed, 1);
    EXPECT_EQ(detector->getSpec()->type, eConnectionTransparentProxy);
}

TEST(LinearDetectorTest, TheHttpDirectDetectorAsksForALongerWaitOnPort443Only) {
    testing::JPlanFixture fixture;
    // A new detector per port, so the first iteration's result can't carry into the second.
    for (const uint16_t port : {443, 80}) {
        const auto detector = std::make_shared<JHttpDirectDetector>(makeDetectorRecord());
        detector->setConfig(&fixture.config);
        detector->setPort(port);
        // The extra wait is read only after the plan is built, which is where the test expects it
        // to be decided.
        JDetectorTestPeer::plan(*detector, fixture);
        // Streaming the port names the failing iteration in the message.
        EXPECT_EQ(detector->hasExtraWait(), port == 443) << port;
    }
}

// Feeds a response straight into handleResponse, with no plan or connection.
TEST(LinearDetectorTest, AProxyChallengeIsRecordedInTheExtra) {
    const auto detector = std::make_shared<JHttpsHttpProxyDetector>(makeDetectorRecord());
    jhttp::JHttpResponse response;
    // A 407 status with one Proxy-Authenticate field; the extra must keep the status and the field
    // value verbatim, quotes included.
    response.setStatusLine(407, QDString("HTTP/1.1"), QDString("Proxy Authentication Required"));
    response.addHeader("Proxy-Authenticate", "Basic realm=\"proxy\"");
    detector->handleResponse(response);
    EXPECT_EQ(detector->getExtra()->status, 407u);
    // ASSERT stops the test before challenges[0] is read if the list is empty.
    ASSERT_EQ(detector->getExtra()->challenges.size(), 1u);
    EXPECT_STREQ(detector->getExtra()->challenges[0].c_str(), "Basic realm=\"proxy\"");
}

}  // namespace
}  // namespace sockets::jinet
