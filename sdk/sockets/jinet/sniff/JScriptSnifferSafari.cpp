/*
 * Reads the machine's proxy settings and reports their PAC address to the script collector under
 * the Safari script source flag. When the settings are unavailable or the address is empty,
 * nothing is reported and each case is logged at debug level.
 */
#include "sockets/jinet/sniff/JScriptSnifferSafari.h"

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/interface/JDetectionFlags.h"
#include "sockets/jinet/sniff/JSystemProxySettings.h"

namespace sockets::jinet {

namespace {

// Added to the level when automatic configuration is off, so the script is still reported but
// ranks below an enabled one: 100 becomes 80.
constexpr int32_t kSafariScriptDisabledPenalty = -20;  // levels

}  // namespace

void JScriptSnifferSafari::handleSniff(jscheduler::IScheduler*) {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "JScriptSnifferSafari: enter");
    JSystemProxySettings settings;
    if (!settings.load()) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                      "JScriptSnifferSafari: Safari settings are not available");
        return;
    }
    QDString url;
    bool enabled = false;
    if (!settings.getPacUrl(url, enabled) || url.isEmpty() == QDStatus::eYes) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                      "JScriptSnifferSafari: Safari settings have no PAC file URL");
        return;
    }
    JSpecRank rank(100);
    if (!enabled) {
        rank.addToLevel(kSafariScriptDisabledPenalty);
    }
    getScriptCollector()->addScript(url, rank, JDetectionFlags::eSourceSafariScript);
}

}  // namespace sockets::jinet
