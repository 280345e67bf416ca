// The worker's thread runs what is posted in order, without the poster waiting, under the worker's name,
// and the tasks still queued run before the worker is gone.
#include "platform/threads/SerialWorker.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/threads/ThreadName.h"

namespace platform::threads {
namespace {

TEST(SerialWorkerConcurrency, RunsTasksInPostingOrderWithoutThePosterWaiting) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::mutex lock;
    std::vector<int> ran;
    std::string name;
    {
        SerialWorker worker("KeychainWorkerLongName");
        worker.post([&, released] {
            name = currentThreadSystemName();
            released.wait();
        });
        // Queued behind a task that does not end until the poster lets it: posting never waits.
        for (int task = 0; task < 100; ++task) {
            worker.post([&, task] {
                const std::lock_guard<std::mutex> hold(lock);
                ran.push_back(task);
            });
        }
        {
            const std::lock_guard<std::mutex> hold(lock);
            EXPECT_TRUE(ran.empty());
        }
        release.set_value();
    }
    // The destructor ran the queue before it returned.
    ASSERT_EQ(ran.size(), 100u);
    for (int task = 0; task < 100; ++task) {
        EXPECT_EQ(ran[static_cast<size_t>(task)], task);
    }
    EXPECT_EQ(name, systemNameOf("KeychainWorkerLongName"));
}

TEST(SerialWorkerConcurrency, ATaskIsLetGoOnTheWorkerOnceItRan) {
    std::thread::id releasedOn;
    struct Marker {
        explicit Marker(std::thread::id& on) : on_(on) {}
        ~Marker() { on_ = std::this_thread::get_id(); }
        std::thread::id& on_;
    };
    std::thread::id ranOn;
    {
        SerialWorker worker("Releaser");
        // The task holds the only reference: the test's own, let go after the post, could be the last.
        worker.post(
            [marker = std::make_shared<Marker>(releasedOn), &ranOn] { ranOn = std::this_thread::get_id(); });
    }
    EXPECT_NE(ranOn, std::thread::id());
    EXPECT_EQ(releasedOn, ranOn);
}

}  // namespace
}  // namespace platform::threads
