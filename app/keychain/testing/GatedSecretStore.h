// A secret store in memory that answers only once the test opens its gate, as a keyring that does not
// answer, recording each call and the name of its thread. Header-only: for test programs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/secrets/MemorySecretStore.h"
#include "platform/secrets/SecretStore.h"
#include "platform/threads/ThreadName.h"

namespace app::keychain::testing {

class GatedSecretStore : public platform::secrets::SecretStore {
public:
    // Bounds a wait for calls that must come, on a machine busy with parallel tests.
    static constexpr std::chrono::seconds kSafetyBound{60};

    platform::secrets::SecretStatus store(const platform::secrets::SecretAttributes& attributes,
                                          const platform::secrets::SecureBytes& value) override {
        pass("store");
        return inner_.store(attributes, value);
    }
    platform::secrets::SecretStatus lookup(const platform::secrets::SecretAttributes& attributes,
                                           platform::secrets::SecureBytes& out) override {
        pass("lookup");
        return inner_.lookup(attributes, out);
    }
    platform::secrets::SecretStatus clear(const platform::secrets::SecretAttributes& attributes) override {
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

}  // namespace app::keychain::testing
