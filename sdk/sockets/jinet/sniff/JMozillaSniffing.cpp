/*
 * Shared helpers of the Mozilla sniffers. The proxy type read from the preferences becomes a rank
 * that loses 20 levels when it differs from the source's type. The script sniff loads the
 * settings, ranks them against the script type and hands a non-empty autoconfig URL to the
 * collector.
 */
#include "sockets/jinet/sniff/JMozillaSniffing.h"

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/utility/JUrlLogText.h"

namespace sockets::jinet {

namespace {

// Every key ends in the double quote that closes it in the file, so that a key never matches inside a
// longer one.
constexpr char kTypeKey[] = "network.proxy.type\"";
constexpr char kAutoConfigKey[] = "network.proxy.autoconfig_url\"";
// Applied at most once, so a source with a mismatching type ranks 80 against 100 for a matching
// one.
constexpr int32_t kMismatchPenalty = -20;  // levels

}  // namespace

uint32_t readMozillaProxyType(const JSettingsMozillaBase& settings) {
    QDString text;
    uint32_t type = 0;
    if (!settings.getValue(kTypeKey, text) || text.toUInt32(type, 10)._isQDResultError()) {
        return 0;
    }
    return type;
}

JSpecRank makeMozillaRank(const JSettingsMozillaBase& settings, uint32_t sourceType) {
    JSpecRank rank(100);
    // A missing or unparsable type reads as 0, which matches neither 1 nor 2, so such preferences
    // are penalised too.
    if (readMozillaProxyType(settings) != sourceType) {
        rank.addToLevel(kMismatchPenalty);
    }
    return rank;
}

void sniffMozillaScript(JSettingsMozillaBase& settings, const char* name, uint32_t sourceFlag,
                        IScriptCollector* collector) {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: enter", name);
    if (!settings.ensureLoaded()) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: %s settings are not available", name,
                      settings.getName());
        return;
    }
    // The rank is taken against kMozillaScriptProxy before the URL is checked. A URL left in the
    // file while another proxy type is chosen is therefore still reported, at level 80.
    const JSpecRank rank = makeMozillaRank(settings, kMozillaScriptProxy);
    QDString url;
    if (!settings.getValue(kAutoConfigKey, url) || url.isEmpty() == QDStatus::eYes) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: no auto-config url", name);
        return;
    }
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: url=%s", name, getUrlLogText(url).c_str());
    collector->addScript(url, rank, sourceFlag);
}

}  // namespace sockets::jinet
