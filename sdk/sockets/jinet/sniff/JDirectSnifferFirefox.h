// Reports the manual proxies of Firefox's preferences (JSettingsFirefox) with the Firefox source flag.
// Scheduler thread of the discovery run.
#pragma once

#include "sockets/jinet/sniff/JDirectSnifferMozilla.h"

namespace sockets::jinet {

class JDirectSnifferFirefox : public JDirectSnifferMozilla {
protected:
    void handleSniff(jscheduler::IScheduler* scheduler) override;
};

}  // namespace sockets::jinet
