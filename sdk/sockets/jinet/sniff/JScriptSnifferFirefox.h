// Reports the auto-configuration script of Firefox's preferences (JSettingsFirefox) with the Firefox
// script source flag. Scheduler thread of the discovery run.
#pragma once

#include "sockets/jinet/sniff/JScriptProxySniffer.h"

namespace sockets::jinet {

class JScriptSnifferFirefox : public JScriptProxySniffer {
protected:
    void handleSniff(jscheduler::IScheduler* scheduler) override;
};

}  // namespace sockets::jinet
