// Reports the auto-configuration address of the machine's proxy settings (JSystemProxySettings) with
// the Safari script source flag: level 100, 20 less when automatic configuration is off. Scheduler
// thread of the discovery run.
#pragma once

#include "sockets/jinet/sniff/JScriptProxySniffer.h"

namespace sockets::jinet {

class JScriptSnifferSafari : public JScriptProxySniffer {
protected:
    void handleSniff(jscheduler::IScheduler* scheduler) override;
};

}  // namespace sockets::jinet
