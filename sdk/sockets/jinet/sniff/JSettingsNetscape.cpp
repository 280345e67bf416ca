/*
 * Names the Netscape settings and returns an empty prefs path, logging it, so every load of these
 * settings fails.
 */
#include "sockets/jinet/sniff/JSettingsNetscape.h"

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"

namespace sockets::jinet {

const char* JSettingsNetscape::getName() const {
    return "Netscape";
}

QDString JSettingsNetscape::_findPrefs() {
    const QDString path;
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "JSettingsNetscape::_findPrefs: %s", path.c_str());
    return path;
}

}  // namespace sockets::jinet
