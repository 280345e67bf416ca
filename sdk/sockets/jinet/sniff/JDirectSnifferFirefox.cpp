#include "sockets/jinet/sniff/JDirectSnifferFirefox.h"

#include "sockets/jinet/interface/JDetectionFlags.h"
#include "sockets/jinet/sniff/JSettingsFirefox.h"

namespace sockets::jinet {

void JDirectSnifferFirefox::handleSniff(jscheduler::IScheduler*) {
    JSettingsFirefox settings;
    sniffBrowser(settings, "JDirectSnifferFirefox", JDetectionFlags::eSourceFirefox);
}

}  // namespace sockets::jinet
