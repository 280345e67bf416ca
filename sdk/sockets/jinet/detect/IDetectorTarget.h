// Takes the detectors of a detection run, each with the delay after which it may start.
#pragma once

#include <cstdint>

#include "sockets/jinet/detect/JConnectDetectorBase.h"

namespace sockets::jinet {

class IDetectorTarget {
public:
    virtual ~IDetectorTarget() = default;

    // A delay below 1 makes the detector active at once.
    virtual void addDetector(const JConnectDetectorBasePtr& detector, int32_t delayMs) = 0;
};

}  // namespace sockets::jinet
