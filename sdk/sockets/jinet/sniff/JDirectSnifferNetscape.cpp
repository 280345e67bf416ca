#include "sockets/jinet/sniff/JDirectSnifferNetscape.h"

#include "sockets/jinet/interface/JDetectionFlags.h"
#include "sockets/jinet/sniff/JSettingsNetscape.h"

namespace sockets::jinet {

void JDirectSnifferNetscape::handleSniff(jscheduler::IScheduler*) {
    JSettingsNetscape settings;
    sniffBrowser(settings, "JDirectSnifferNetscape", JDetectionFlags::eSourceNetscape);
}

}  // namespace sockets::jinet
