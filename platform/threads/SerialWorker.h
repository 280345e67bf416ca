// A thread of its own that runs the tasks posted to it one at a time, in the order posted: for work that may
// wait long (a keyring that prompts, a library object whose release waits for its threads) and must not
// wait on the thread that posts it. The thread starts with the worker and carries the name given (cut to
// the system's length). Destroying the worker runs the tasks still queued, then joins the thread: a task
// must end by itself. post is safe on any thread but the worker's own, where the destructor may not run.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform::threads {

class SerialWorker {
public:
    using Task = std::function<void()>;

    explicit SerialWorker(std::string name);
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // Queues task behind every task posted before it; returns at once. The task is destroyed on the
    // worker's thread once it has run.
    void post(Task task);

private:
    void run();

    const std::string name_;
    std::mutex lock_;               // guards queue_ and ending_
    std::condition_variable wake_;  // signalled by post() and the destructor
    std::deque<Task> queue_;        // oldest first
    bool ending_ = false;           // set by the destructor
    std::thread thread_;            // last: started once the members above exist
};

}  // namespace platform::threads
