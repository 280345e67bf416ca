// Hears that the manual phase of a detection run has handed its candidates over. Scheduler thread
// of the run only.
#pragma once

namespace sockets::jinet {

class IManualDetectListener {
public:
    virtual ~IManualDetectListener() = default;

    virtual void manualDetectCompleted() = 0;
};

}  // namespace sockets::jinet
