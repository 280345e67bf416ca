// The keychain's calls of its store run on its own thread, one at a time in the order made: a save or a
// removal returns while the store does not answer, a removal never overtakes an earlier save, a read
// sees what the calls before it left, and a read's answer on the main loop is let go of there.
#include "app/keychain/VTRKeychain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppLog.h"
#include "app/keychain/testing/GatedSecretStore.h"
#include "platform/mainloop/ManualMainLoop.h"
#include "platform/secrets/MemorySecretStore.h"

namespace app::keychain {
namespace {

using platform::secrets::SecureBytes;
using testing::GatedSecretStore;

// A main loop whose post returns only once the test's thread has run what it posted and let go of it, as
// a main thread that is quicker than the thread that posted to it.
class OvertakingMainLoop : public platform::mainloop::ManualMainLoop {
public:
    OvertakingMainLoop() : ManualMainLoop(core::AppLog::sink()) {}

    bool post(platform::mainloop::Task task) override {
        if (!ManualMainLoop::post(std::move(task))) {
            return false;
        }
        std::unique_lock<std::mutex> hold(lock_);
        return served_.wait_for(hold, GatedSecretStore::kSafetyBound, [this] { return ran_; });
    }
    // Runs the work once posted, then lets its poster go on.
    void runAndRelease() {
        runWhenPosted();
        const std::lock_guard<std::mutex> hold(lock_);
        ran_ = true;
        served_.notify_all();
    }

private:
    std::mutex lock_;  // guards ran_
    std::condition_variable served_;
    bool ran_ = false;
};

TEST(VTRKeychainConcurrency, SavesAndRemovalsReturnWhileTheStoreDoesNotAnswer) {
    GatedSecretStore store;
    VTRKeychain keychain(store);
    const SecureBytes state("refreshed state");

    std::future<bool> saved = keychain.saveData(state, VTRKeychainKeyCredentials);
    std::future<bool> removed = keychain.deleteKey(VTRKeychainKeyCredentials);
    std::future<bool> savedAgain = keychain.saveData(state, VTRKeychainKeyCredentials);
    // The store holds the first call; the caller went on.
    ASSERT_TRUE(store.awaitCalls(1));
    EXPECT_EQ(saved.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    std::future<bool> available =
        std::async(std::launch::async, [&] { return keychain.isAuthDataAvailable(); });
    store.open();
    EXPECT_TRUE(saved.get());
    EXPECT_TRUE(removed.get());
    EXPECT_TRUE(savedAgain.get());
    // The read came after the three: it finds the last save.
    EXPECT_TRUE(available.get());
    EXPECT_EQ(store.calls(),
              (std::vector<std::string>{"clear", "store", "clear", "clear", "store", "lookup"}));
    for (const std::string& name : store.threadNames()) {
        EXPECT_EQ(name, "Keychain");
    }
}

TEST(VTRKeychainConcurrency, AReadAnsweredOnTheMainLoopReturnsWhileTheStoreDoesNotAnswer) {
    GatedSecretStore store;
    platform::mainloop::ManualMainLoop loop(core::AppLog::sink());
    VTRKeychain keychain(store);  // after the loop, to which it answers
    const SecureBytes state("stored state");
    (void)keychain.saveData(state, VTRKeychainKeyCredentials);
    std::optional<SecureBytes> answer;
    bool onMainThread = false;

    keychain.loadData(VTRKeychainKeyCredentials, loop, [&](const SecureBytes& data) {
        answer = data;
        onMainThread = loop.isMainThread();
    });
    ASSERT_TRUE(store.awaitCalls(1));
    loop.runPending();
    EXPECT_FALSE(answer);

    store.open();
    // A read that waits comes after it: the answer is posted by then.
    EXPECT_TRUE(keychain.isAuthDataAvailable());
    EXPECT_FALSE(answer);
    loop.runPending();
    EXPECT_EQ(answer, state);
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(store.calls(), (std::vector<std::string>{"clear", "store", "lookup", "lookup"}));
}

TEST(VTRKeychainConcurrency, AnAnswerThatRanOnTheMainLoopIsLetGoOfThere) {
    platform::secrets::MemorySecretStore store;
    OvertakingMainLoop loop;
    VTRKeychain keychain(store);  // after the loop, to which it answers
    // What the answer holds records the thread it ends on.
    std::thread::id endedOn;
    std::shared_ptr<void> held(nullptr, [&](void*) { endedOn = std::this_thread::get_id(); });
    bool answered = false;

    keychain.loadData(VTRKeychainKeyCredentials, loop,
                      [&answered, held = std::move(held)](const SecureBytes&) { answered = true; });
    loop.runAndRelease();
    EXPECT_TRUE(answered);
    // A read that waits runs once the answer's task on the keychain's thread has ended.
    EXPECT_FALSE(keychain.isAuthDataAvailable());
    EXPECT_EQ(endedOn, std::this_thread::get_id());
}

TEST(VTRKeychainConcurrency, CallsStillQueuedRunBeforeTheKeychainGoes) {
    GatedSecretStore store;
    const SecureBytes state("last state");
    {
        VTRKeychain keychain(store);
        (void)keychain.deleteKey(VTRKeychainKeyCredentials);
        (void)keychain.saveData(state, VTRKeychainKeyCredentials);
        ASSERT_TRUE(store.awaitCalls(1));
        store.open();
    }
    EXPECT_EQ(store.calls(), (std::vector<std::string>{"clear", "clear", "store"}));
    VTRKeychain after(store);
    EXPECT_EQ(after.loadData(VTRKeychainKeyCredentials), state);
}

}  // namespace
}  // namespace app::keychain
