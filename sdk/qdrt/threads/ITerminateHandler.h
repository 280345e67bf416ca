// What the runtime calls instead of ending the process when a thread cannot be ended
// (QDThread::setTerminateHandler). Held by shared pointer; called on the thread that gave up.
#pragma once

class ITerminateHandler {
public:
    virtual void terminate() = 0;

protected:
    ~ITerminateHandler() = default;
};
