// What the runtime calls instead of ending the process when a thread cannot be ended
// (QDThread::setTerminateHandler). Held by shared pointer; called on the thread that gave up.
#pragma once

class ITerminateHandler {
public:
    // First in the table of operations.
    virtual void terminate() = 0;
    virtual ~ITerminateHandler() = default;
};
