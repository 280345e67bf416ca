#include "endpoint/sdk/api/types/RefCounted.h"

#include <gtest/gtest.h>
#include <vantor/types/ITypes.h>

#include <atomic>
#include <thread>
#include <vector>

namespace endpoint::sdk::api::types {
namespace {

class Shared : public RefCounted<vantor::types::IRef> {
public:
    explicit Shared(std::atomic<int>& destroyed) : destroyed_(destroyed) {}
    ~Shared() override { destroyed_.fetch_add(1); }

private:
    std::atomic<int>& destroyed_;
};

TEST(RefCountedConcurrency, TheLastReleaseDeletesOnce) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 10000;
    std::atomic<int> destroyed{0};
    std::atomic<int> lastReleases{0};
    Shared* const shared = makeRetained<Shared>(destroyed);
    ASSERT_NE(shared, nullptr);

    // Each thread gets a reference of its own before it starts and gives it back at its end. The threads
    // begin only once the creator has let go, so that its release is never the last, however the threads
    // are scheduled.
    std::atomic<bool> creatorReleased{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        shared->retain();
        threads.emplace_back([&] {
            while (!creatorReleased.load()) {
                std::this_thread::yield();
            }
            for (int round = 0; round < kRounds; ++round) {
                shared->retain();
                if (shared->release() == 0) {
                    lastReleases.fetch_add(1);
                }
            }
            if (shared->release() == 0) {
                lastReleases.fetch_add(1);
            }
        });
    }
    // The creator lets go while the threads still work, so one of them ends the object.
    EXPECT_GT(shared->release(), 0u);
    creatorReleased = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(lastReleases.load(), 1);
    EXPECT_EQ(destroyed.load(), 1);
}

}  // namespace
}  // namespace endpoint::sdk::api::types
