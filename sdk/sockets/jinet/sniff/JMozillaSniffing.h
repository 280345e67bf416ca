// What the Mozilla-family sniffers share: the proxy type of a preferences file, the rank it gives a
// source, and the script sniff, which differs between the browsers only in its texts, its settings
// reader and its flag. Scheduler thread of the discovery run.
#pragma once

#include <cstdint>

#include "sockets/jinet/connect/JSpecRank.h"
#include "sockets/jinet/sniff/IScriptCollector.h"
#include "sockets/jinet/sniff/JSettingsMozillaBase.h"

namespace sockets::jinet {

// The values of "network.proxy.type" that choose the manual proxies and the auto-configuration script.
constexpr uint32_t kMozillaManualProxy = 1;
constexpr uint32_t kMozillaScriptProxy = 2;

// "network.proxy.type" read as an unsigned decimal number; 0 when it is missing or not a number.
uint32_t readMozillaProxyType(const JSettingsMozillaBase& settings);

// Level 100, or 80 when the preferences' proxy type is not the one the source stands for.
JSpecRank makeMozillaRank(const JSettingsMozillaBase& settings, uint32_t sourceType);

// The script sniff of name (such as "JScriptSnifferFirefox"): loads the settings, logging "<name>:
// enter" and, when they cannot be read, "<name>: <browser> settings are not available"; then reports
// "network.proxy.autoconfig_url" ("<name>: url=<url>", credentials in the address hidden) to collector
// with sourceFlag, or logs "<name>: no auto-config url".
void sniffMozillaScript(JSettingsMozillaBase& settings, const char* name, uint32_t sourceFlag,
                        IScriptCollector* collector);

}  // namespace sockets::jinet
