// A thread of its own ("AgentReleaser") that releases library objects the agent lets go. Releasing a
// session or an authoriser may wait for the library's threads, which may in turn wait for the main thread
// or be inside a callback of the agent, so neither the main thread nor a callback's thread does it. The
// thread starts with the releaser; safe on any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "app/agent/AgentObjects.h"

namespace app::agent {

class ObjectReleaser {
public:
    ObjectReleaser();
    // Releases what is still queued, then joins the thread.
    ~ObjectReleaser();
    ObjectReleaser(const ObjectReleaser&) = delete;
    ObjectReleaser& operator=(const ObjectReleaser&) = delete;

    // Takes the objects over (leaving them empty) and releases them on the thread, in the order given.
    void release(AgentObjects&& objects);

private:
    void run();

    std::mutex lock_;                 // guards queue_ and ending_
    std::condition_variable wake_;    // signalled by release() and the destructor
    std::deque<AgentObjects> queue_;  // oldest first
    bool ending_ = false;             // set by the destructor
    std::thread thread_;              // last: started once the members above exist
};

}  // namespace app::agent
