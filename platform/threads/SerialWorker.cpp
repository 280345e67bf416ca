/*
 * post queues a task under lock_ and signals wake_. run, on the worker's thread, takes the tasks
 * oldest first and runs each one with the lock released, so posting never waits on a running task.
 * The destructor sets ending_, but run returns only once the queue is empty, so queued tasks still
 * run before the join.
 */
#include "platform/threads/SerialWorker.h"

#include <utility>

#include "platform/threads/ThreadName.h"

namespace platform::threads {

SerialWorker::SerialWorker(std::string name) : name_(std::move(name)), thread_([this] { run(); }) {}

SerialWorker::~SerialWorker() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialWorker::post(Task task) {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void SerialWorker::run() {
    setCurrentThreadSystemName(name_.c_str());
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [this] { return ending_ || !queue_.empty(); });
        if (queue_.empty()) {
            return;
        }
        Task next = std::move(queue_.front());
        queue_.pop_front();
        // Unlocked so that post can queue more tasks while this one runs.
        hold.unlock();
        next();
        // What the task holds goes here, outside the lock, as its work did.
        next = nullptr;
        hold.lock();
    }
}

}  // namespace platform::threads
