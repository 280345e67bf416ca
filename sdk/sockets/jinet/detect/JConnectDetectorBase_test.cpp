// The detector factory: every detector class built from a fresh construction record and its own
// arguments, wired as its stage director's listener, and refusing a plan that lost its TLS stage.
#include "sockets/jinet/detect/JConnectDetectorBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/connect/JSpecEnums.h"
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
#include "sockets/jinet/detect/testing/JDetectorTestPeer.h"
#include "sockets/jinet/protocol/testing/JPlanFixture.h"

namespace sockets::jinet {
namespace {

using Create = std::function<QDResult(JLinearDetectorBasePtr& out)>;

// Wraps create for T behind one signature, so rows of different classes fit in one vector. The
// args are copied into the lambda and passed again on each call, so each call builds a new
// detector. out takes the detector even on failure, when create has left it empty.
template <class T, class... Args>
Create factory(Args... args) {
    return [args...](JLinearDetectorBasePtr& out) {
        std::shared_ptr<T> detector;
        const QDResult result = JConnectDetectorBase::create(detector, args...);
        out = detector;
        return result;
    };
}

struct Row {
    const char* name;
    Create create;
    const std::type_info& type;
    uint32_t rank;    // the rank value the class gives itself; 0: left to the protocol object
    const char* tls;  // the TLS stage of its plan on port 443 with both TLS factories; "" for none
};

TEST(JConnectDetectorBaseFactory, BuildsEveryDetectorClassFromAFreshRecordAndItsOwnArguments) {
    // In these rows 1u goes with an imitation TLS stage and 0u with real TLS. The boolean
    // arguments follow the row names (by name, over IPv6). The plain HTTP classes expect no TLS
    // stage at all.
    const std::vector<Row> rows = {
        {"HttpDirect", factory<JHttpDirectDetector>(), typeid(JHttpDirectDetector), 0, ""},
        {"HttpHttpProxy", factory<JHttpHttpProxyDetector>(), typeid(JHttpHttpProxyDetector), 0, ""},
        {"HttpSocks", factory<JHttpSocksProxyDetector>(), typeid(JHttpSocksProxyDetector), 0, ""},
        {"HttpsHttpProxy", factory<JHttpsHttpProxyDetector>(), typeid(JHttpsHttpProxyDetector), 0, "SSL=TLS"},
        {"HttpsSocks", factory<JHttpsSocksProxyDetector>(), typeid(JHttpsSocksProxyDetector), 0, "SSL=TLS"},
        {"Https443 by name over IPv6", factory<JHttpsDirectDetector443>(true, true),
         typeid(JHttpsDirectDetector443), 204, "SSL=TLS"},
        {"HttpsTransparent by name", factory<JHttpsTransparentProxyDetector>(true, false),
         typeid(JHttpsTransparentProxyDetector), 163, "SSL=TLS"},
        {"HttpsOther over IPv6", factory<JHttpsDirectDetectorOther>(false, true),
         typeid(JHttpsDirectDetectorOther), 182, "SSL=TLS"},
        {"Jedi443 imitation, by name", factory<JJediDirectDetector443>(1u, true, false),
         typeid(JJediDirectDetector443), 203, "SSL=imitation TLS"},
        {"JediTransparent real", factory<JJediTransparentProxyDetector>(0u, false, false),
         typeid(JJediTransparentProxyDetector), 161, "SSL=TLS"},
        {"JediOther imitation, by name over IPv6", factory<JJediDirectDetectorOther>(1u, true, true),
         typeid(JJediDirectDetectorOther), 184, "SSL=imitation TLS"},
        {"JediHttpProxy imitation", factory<JJediHttpProxyDetector>(1u), typeid(JJediHttpProxyDetector), 0,
         "SSL=imitation TLS"},
        {"JediSocks real", factory<JJediSocksProxyDetector>(0u), typeid(JJediSocksProxyDetector), 0,
         "SSL=TLS"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        JLinearDetectorBasePtr detector;
        ASSERT_EQ(row.create(detector).getCode(), QDError::eNoError);
        ASSERT_NE(detector, nullptr);
        // The dynamic type is compared through a reference, because typeid of the shared pointer
        // would only name the pointer type.
        const JLinearDetectorBase& made = *detector;
        EXPECT_TRUE(typeid(made) == row.type) << typeid(made).name();
        EXPECT_EQ(detector->getState(), JConnectDetectorBase::eIdle);
        ASSERT_NE(detector->getSpec(), nullptr);
        ASSERT_NE(detector->getExtra(), nullptr);
        // The base constructor marks every spec as found by detection, whatever the class.
        EXPECT_EQ(detector->getSpec()->source, eSourceCda);
        // Rows holding 0 leave the rank to the protocol object, so only ranks a class gives itself
        // are compared.
        if (row.rank != 0) {
            EXPECT_EQ(detector->getSpec()->rank.getValue(), row.rank);
        }

        // Port 443 and a SOCKS proxy give every class, direct or proxied, what its plan needs. The
        // fixture's configuration supplies the two TLS factories that the tls column refers to.
        testing::JPlanFixture fixture;
        detector->setConfig(&fixture.config);
        detector->setPort(443);
        detector->setProxy(
            JProxyDescriptor(eProxySocks, QDString("proxy.test"), 0, jscheduler::IPV6{}, 1080));
        std::string tls;
        // Keeps the last stage whose text starts with "SSL=". A plan with no such stage leaves tls
        // empty, which the rows expect as "".
        for (const std::string& stage : JDetectorTestPeer::plan(*detector, fixture)) {
            if (stage.rfind("SSL=", 0) == 0) {
                tls = stage;
            }
        }
        EXPECT_EQ(tls, row.tls);
    }
}

// Each create call builds its own construction record, so the spec, extra and director differ even
// between two detectors of the same class.
TEST(JConnectDetectorBaseFactory, NoTwoDetectorsShareAPartOfTheirRecord) {
    std::shared_ptr<JHttpDirectDetector> first;
    std::shared_ptr<JHttpDirectDetector> second;
    ASSERT_EQ(JConnectDetectorBase::create(first).getCode(), QDError::eNoError);
    ASSERT_EQ(JConnectDetectorBase::create(second).getCode(), QDError::eNoError);
    EXPECT_NE(first->getSpec(), second->getSpec());
    EXPECT_NE(first->getExtra(), second->getExtra());
    EXPECT_NE(JDetectorTestPeer::director(*first), JDetectorTestPeer::director(*second));
}

// A detector fresh from the factory, its director run by the test without the detector's start: the
// director's report reaches the detector, which tells its collector.
TEST(JConnectDetectorBaseFactory, TheDetectorHearsItsDirectorsReport) {
    // How the director's only stage ends, and the reports and state the detector must then show.
    struct Case {
        const char* name;
        std::function<void(testing::JCommandedStage&)> end;
        int succeeded;
        int failed;
        uint32_t state;
    };
    const std::vector<Case> cases = {
        {"completed", [](testing::JCommandedStage& stage) { stage.succeed(); }, 1, 0,
         JConnectDetectorBase::eSucceeded},
        {"failed", [](testing::JCommandedStage& stage) { stage.fail(QDResult(QDError::eNotFound)); }, 0, 1,
         JConnectDetectorBase::eFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::JDetectRig rig;
        testing::JCountingCandidateCollector reports;
        std::shared_ptr<JHttpsDirectDetector443> detector;
        // false, false: neither by name nor over IPv6, as in the factory rows above.
        ASSERT_EQ(JConnectDetectorBase::create(detector, false, false).getCode(), QDError::eNoError);
        rig.wire(*detector, &reports);
        // Only the director is run here, reached through the peer; the detector's own start is
        // never called. Any report must therefore come through the listener link that create set
        // up.
        const jscheduler::JStageDirectorPtr& director = JDetectorTestPeer::director(*detector);
        const auto stage = std::make_shared<testing::JCommandedStage>();
        director->addStage(stage);
        director->start(&rig.scheduler, 0xFFFFFFFF);
        // Starting the director starts its single stage at once, before the test ends it.
        ASSERT_EQ(stage->starts, 1);
        // Ending the only stage ends the plan. The director reports to its weak listener, the
        // detector, which sets its state and tells the counting collector.
        c.end(*stage);
        EXPECT_EQ(reports.succeeded, c.succeeded);
        EXPECT_EQ(reports.failed, c.failed);
        EXPECT_EQ(detector->getState(), c.state);
    }
}

// Real TLS (0u) on port 443 needs a TLS stage that this rig's configuration cannot supply. The
// checks come right after start, so the refusal must be reported within that call.
TEST(JConnectDetectorBaseFactory, APlanThatLostItsTlsStageFailsWithThePlanChecksResult) {
    QDLogCapture capture;
    ASSERT_TRUE(capture.attach());
    testing::JDetectRig rig;  // its configuration has no TLS factory
    testing::JCountingCandidateCollector reports;
    std::shared_ptr<JJediDirectDetector443> detector;
    ASSERT_EQ(JConnectDetectorBase::create(detector, 0u, true, false).getCode(), QDError::eNoError);
    rig.wire(*detector, &reports);
    detector->start(&rig.scheduler);
    EXPECT_EQ(detector->getState(), JConnectDetectorBase::eFailed);
    EXPECT_EQ(reports.failed, 1);
    std::vector<std::string> refusals;
    for (const std::string& message : capture.messages()) {
        // Only the plan-check lines count: there must be exactly one refusal, and it must carry
        // the missing SSL service as its cause.
        if (message.rfind("JLinearDetectorBase: plan for ", 0) == 0) {
            refusals.push_back(message);
        }
    }
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].find(" refused: No SSL service installed"), std::string::npos) << refusals[0];
    capture.detach();
}

}  // namespace
}  // namespace sockets::jinet
