// The keychain's calls of its store run on its own thread, one at a time in the order made: a save or a
// removal returns while the store does not answer, a removal never overtakes an earlier save, and a read
// sees what the calls before it left.
#include "app/keychain/VTRKeychain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppLog.h"
#include "platform/mainloop/ManualMainLoop.h"
#include "platform/secrets/MemorySecretStore.h"
#include "platform/threads/ThreadName.h"

namespace app::keychain {
namespace {

using platform::secrets::SecretAttributes;
using platform::secrets::SecretStatus;
using platform::secrets::SecureBytes;

// Bounds a wait for something that must happen, on a machine busy with parallel tests.
constexpr std::chrono::seconds kSafetyBound{60};

// A store in memory that answers only once the test opens its gate, recording each call and its thread.
class GatedSecretStore : public platform::secrets::SecretStore {
public:
    SecretStatus store(const SecretAttributes& attributes, const SecureBytes& value) override {
        pass("store");
        return inner_.store(attributes, value);
    }
    SecretStatus lookup(const SecretAttributes& attributes, SecureBytes& out) override {
        pass("lookup");
        return inner_.lookup(attributes, out);
    }
    SecretStatus clear(const SecretAttributes& attributes) override {
        pass("clear");
        return inner_.clear(attributes);
    }

    void open() {
        const std::lock_guard<std::mutex> hold(lock_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits until count calls have come to the gate; false when they did not within the bound.
    bool awaitCalls(size_t count) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, kSafetyBound, [&] { return calls_.size() >= count; });
    }
    std::vector<std::string> calls() {
        const std::lock_guard<std::mutex> hold(lock_);
        return calls_;
    }
    std::vector<std::string> threadNames() {
        const std::lock_guard<std::mutex> hold(lock_);
        return threadNames_;
    }

private:
    void pass(const char* call) {
        std::unique_lock<std::mutex> hold(lock_);
        calls_.push_back(call);
        threadNames_.push_back(platform::threads::currentThreadSystemName());
        changed_.notify_all();
        changed_.wait(hold, [&] { return open_; });
    }

    platform::secrets::MemorySecretStore inner_;
    std::mutex lock_;  // guards the members below
    std::condition_variable changed_;
    bool open_ = false;
    std::vector<std::string> calls_;        // in order
    std::vector<std::string> threadNames_;  // of each call's thread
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
