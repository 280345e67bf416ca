// Told once per run of the startup detector that it is done, with or without a candidate.
#pragma once

namespace sockets::jinet {

class IStartupDetectListener {
public:
    virtual ~IStartupDetectListener() = default;
    virtual void startupDetectCompleted() = 0;
};

}  // namespace sockets::jinet
