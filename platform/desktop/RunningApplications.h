// Which processes run an application that announces itself by a well-known name on the session bus: the
// name's owner and the connections queued for it. Stateless; safe on any thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/logline/LogLine.h"

namespace platform::desktop {

class RunningApplications {
public:
    // The processes owning or queued for busName, owner first; empty when none, or without a session bus
    // (with a log line).
    static std::vector<pid_t> processesFor(const std::string& busName, const logline::LogLine& log);
};

}  // namespace platform::desktop
