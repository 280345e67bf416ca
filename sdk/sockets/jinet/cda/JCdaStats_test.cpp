/*
 * Checks that the report carries the OR of every source flag added so far, leaves the SOCKS count
 * out, and is logged exactly once per call with the "JCdaStats: " prefix; process() gives the same
 * record each time.
 */
#include "sockets/jinet/cda/JCdaStats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"

namespace sockets::jinet {
namespace {

class JCdaStatsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(log_.attach()); }

    // The report, checked against the line logged with it.
    std::string report() {
        // Cleared first so the count below sees only the line of this one report.
        log_.clear();
        const std::string line = stats_.getReport().c_str();
        EXPECT_EQ(log_.records().size(), 1u);
        // EXPECT_EQ does not stop the test, so this guard keeps records()[0] from being read when
        // nothing was logged.
        if (!log_.records().empty()) {
            EXPECT_EQ(log_.records()[0].level, 5);
            EXPECT_EQ(log_.records()[0].message, "JCdaStats: " + line);
        }
        return line;
    }

    JCdaStats stats_;
    QDLogCapture log_;
};

TEST_F(JCdaStatsTest, ReportsTheProxySourcesSeenSoFar) {
    EXPECT_EQ(report(), "m1W0.0.0.0T0_v0.0.0V0p0.0S0A0.0.0.0M0L0e0");
    stats_.addSocksProxySource(0x1000);
    EXPECT_EQ(report(), "m1W0.0.0.0T0_v0.0.0V0p0.0S4096A0.0.0.0M0L0e0");
    stats_.addProxySource(0x400);
    stats_.addProxySource(0x1000);
    // The SOCKS count is kept, not reported.
    stats_.addSocksProxySource(0);
    // 0x400 | 0x1000 = 0x1400 = 5120; the repeated 0x1000 and the SOCKS flags of 0 add no bits.
    EXPECT_EQ(report(), "m1W0.0.0.0T0_v0.0.0V0p0.0S5120A0.0.0.0M0L0e0");
}

TEST_F(JCdaStatsTest, TheProcessHasOneRecord) {
    EXPECT_EQ(&JCdaStats::process(), &JCdaStats::process());
}

}  // namespace
}  // namespace sockets::jinet
