/*
 * Looks up the auto-configuration script in Firefox's preferences and reports it to the script
 * collector under the Firefox script source flag.
 */
#include "sockets/jinet/sniff/JScriptSnifferFirefox.h"

#include "sockets/jinet/interface/JDetectionFlags.h"
#include "sockets/jinet/sniff/JMozillaSniffing.h"
#include "sockets/jinet/sniff/JSettingsFirefox.h"

namespace sockets::jinet {

void JScriptSnifferFirefox::handleSniff(jscheduler::IScheduler*) {
    JSettingsFirefox settings;
    sniffMozillaScript(settings, "JScriptSnifferFirefox", JDetectionFlags::eSourceFirefoxScript,
                       getScriptCollector());
}

}  // namespace sockets::jinet
