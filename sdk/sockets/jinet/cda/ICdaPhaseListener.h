// Told once that a detection phase of one address has ended, whether or not it verified a spec:
// the run's collector tells which. Scheduler thread of the run only.
#pragma once

namespace sockets::jinet {

class ICdaPhaseListener {
public:
    virtual ~ICdaPhaseListener() = default;

    virtual void phaseFinished() = 0;
};

}  // namespace sockets::jinet
