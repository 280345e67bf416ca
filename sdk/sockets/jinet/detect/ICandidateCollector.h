// Receives the one outcome of each detector of a run; on the run's scheduler thread.
#pragma once

namespace sockets::jinet {

class JConnectDetectorBase;

class ICandidateCollector {
public:
    virtual ~ICandidateCollector() = default;

    virtual void candidateSucceeded(JConnectDetectorBase* detector) = 0;
    virtual void candidateFailed(JConnectDetectorBase* detector) = 0;
};

}  // namespace sockets::jinet
