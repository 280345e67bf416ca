#include "sockets/jinet/cda/JCdaStats.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/QDResultReport.h"

namespace sockets::jinet {

namespace {

// The report's version ("m").
constexpr uint32_t kReportVersion = 1;

}  // namespace

JCdaStats& JCdaStats::process() {
    static JCdaStats stats;
    return stats;
}

void JCdaStats::addProxySource(uint32_t flags) {
    proxySources_.fetch_or(flags);
}

void JCdaStats::addSocksProxySource(uint32_t flags) {
    socksProxies_.fetch_add(1);
    proxySources_.fetch_or(flags);
}

QDString JCdaStats::getReport() const {
    // The counters, times, specs and codes of the other groups are never set in this library, so
    // they print their initial values: 0 for numbers, "0" for no success, no manual and no
    // last-good spec.
    QDString report;
    qdReportResultIfError(
        QDLogLevel::eWarning,
        report.format("m%uW0.0.0.0T0_v0.0.0V0p0.0S%uA0.0.0.0M0L0e0", kReportVersion, proxySources_.load()),
        QD_LOCATION);
    QDLogger::log(QDLogLevel::eStatistics, nullptr, nullptr, "JCdaStats: %s", report.c_str());
    return report;
}

}  // namespace sockets::jinet
