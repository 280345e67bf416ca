// A thread of its own ("AgentReleaser") that releases library objects the agent lets go. Releasing a
// session or an authoriser may wait for the library's threads, which may in turn wait for the main thread
// or be inside a callback of the agent, so neither the main thread nor a callback's thread does it. The
// thread starts with the releaser; safe on any thread.
#pragma once

#include "app/agent/AgentObjects.h"
#include "platform/threads/SerialWorker.h"

namespace app::agent {

class ObjectReleaser {
public:
    ObjectReleaser();
    // Releases what is still queued, then joins the thread.
    ~ObjectReleaser() = default;
    ObjectReleaser(const ObjectReleaser&) = delete;
    ObjectReleaser& operator=(const ObjectReleaser&) = delete;

    // Takes the objects over (leaving them empty) and releases them on the thread, in the order given.
    void release(AgentObjects&& objects);

private:
    platform::threads::SerialWorker worker_;
};

}  // namespace app::agent
