// Told once that a detection run is over, after its candidates reached the connection spec collector; on the
// run's scheduler thread.
#pragma once

namespace sockets::jinet {

class IDetectProcessorListener {
public:
    virtual ~IDetectProcessorListener() = default;

    virtual void detectCompleted() = 0;
};

}  // namespace sockets::jinet
