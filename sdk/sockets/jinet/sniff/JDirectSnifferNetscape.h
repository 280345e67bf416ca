// Reports the manual proxies of Netscape's preferences (JSettingsNetscape) with the Netscape source flag.
// Scheduler thread of the discovery run.
#pragma once

#include "sockets/jinet/sniff/JDirectSnifferMozilla.h"

namespace sockets::jinet {

class JDirectSnifferNetscape : public JDirectSnifferMozilla {
protected:
    void handleSniff(jscheduler::IScheduler* scheduler) override;
};

}  // namespace sockets::jinet
