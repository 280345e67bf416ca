/*
 * Looks up the auto-configuration script in Netscape's preferences and reports it to the script
 * collector under the Netscape script source flag.
 */
#include "sockets/jinet/sniff/JScriptSnifferNetscape.h"

#include "sockets/jinet/interface/JDetectionFlags.h"
#include "sockets/jinet/sniff/JMozillaSniffing.h"
#include "sockets/jinet/sniff/JSettingsNetscape.h"

namespace sockets::jinet {

void JScriptSnifferNetscape::handleSniff(jscheduler::IScheduler*) {
    JSettingsNetscape settings;
    sniffMozillaScript(settings, "JScriptSnifferNetscape", JDetectionFlags::eSourceNetscapeScript,
                       getScriptCollector());
}

}  // namespace sockets::jinet
