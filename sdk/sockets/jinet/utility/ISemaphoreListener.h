// Told that a permit of a JAsyncSemaphore has been granted to it: inside its acquire call when a
// permit was free, else later on the scheduler thread it passed to acquire.
#pragma once

namespace sockets::jinet {

class ISemaphoreListener {
public:
    virtual ~ISemaphoreListener() = default;

    virtual void handleSemaphoreAcquired() = 0;
};

}  // namespace sockets::jinet
