// Reports the auto-configuration script of Netscape's preferences (JSettingsNetscape) with the Netscape
// script source flag. Scheduler thread of the discovery run.
#pragma once

#include "sockets/jinet/sniff/JScriptProxySniffer.h"

namespace sockets::jinet {

class JScriptSnifferNetscape : public JScriptProxySniffer {
protected:
    void handleSniff(jscheduler::IScheduler* scheduler) override;
};

}  // namespace sockets::jinet
