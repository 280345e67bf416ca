// Keeps the library's persisted authorisation state between runs: one item a key in a secret store
// (platform/secrets; the Secret Service in the program), found by the service
// "com.harlow.PalvoSchedulerForMac" and the key as account and generic attribute. The bytes are opaque here
// and live only in SecureBytes. Failures are never shown: a failed save answers false, a failed read looks
// like an absent item (the store logs the cause).
//
// Every call of the store runs on a thread of the keychain's own ("Keychain"), one at a time in the order
// the calls were made, so that a keyring that prompts or does not answer never holds up the caller: a save
// or a removal returns at once, and only a read waits, for the calls made before it and its own, unless
// its answer comes on the main loop. Each call of the store is bounded by the store (LibsecretStore's
// time-out), and one not answered in time is a failed call. Holds the store, which must outlive it; called
// on one thread (the main thread).
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "platform/mainloop/MainLoop.h"
#include "platform/secrets/SecretStore.h"
#include "platform/threads/SerialWorker.h"

namespace app::keychain {

// The key of the library's persisted authorisation state.
extern const char* const VTRKeychainKeyCredentials;

class VTRKeychain {
public:
    static constexpr char kService[] = "com.harlow.PalvoSchedulerForMac";

    // How long the keychain's end waits for the calls still queued before it abandons them: 5 s. A
    // working keyring answers them in moments; one that does not must not hold up the program's end.
    static constexpr std::chrono::seconds kEndWait{5};

    // Starts the keychain's thread.
    explicit VTRKeychain(platform::secrets::SecretStore& store);
    // Runs the calls still queued (a save of the last sign-in must not be lost), those kEndWait has not
    // seen through failing at once (SecretStore::abandonCalls), then ends the thread.
    ~VTRKeychain();
    VTRKeychain(const VTRKeychain&) = delete;
    VTRKeychain& operator=(const VTRKeychain&) = delete;

    // The attributes of the item of key, made afresh.
    static platform::secrets::SecretAttributes dictionaryForKey(const std::string& key);

    // Queues the replacement of the item: its removal (whatever the answer), then the add of data. Returns
    // at once; the answer, true when the add succeeded, comes later. After a failed add no item is left.
    std::future<bool> saveData(const platform::secrets::SecureBytes& data, const std::string& key);
    // The item's bytes once the calls made before have run; empty when there is none or the store failed.
    platform::secrets::SecureBytes loadData(const std::string& key);
    // Queues a read of the item and returns at once: answer runs later on loop's main thread with the
    // bytes, as the other loadData gives them, and is let go of there, unless the loop has ended by then:
    // then it is let go of unrun on the keychain's thread, so it must hold nothing whose end belongs to
    // the main thread (weak references instead). loop must outlive the keychain.
    void loadData(const std::string& key, platform::mainloop::MainLoop& loop,
                  std::function<void(const platform::secrets::SecureBytes&)> answer);
    // Queues the removal of the item. Returns at once; the answer, false when there was none or the store
    // failed, comes later.
    std::future<bool> deleteKey(const std::string& key);
    // Whether an item with at least one byte is stored under VTRKeychainKeyCredentials, once the calls made
    // before have run.
    bool isAuthDataAvailable();

private:
    // Reads the item on the keychain's thread: its bytes, or empty.
    platform::secrets::SecureBytes read(const std::string& key);
    // Runs call on the keychain's thread after the calls queued before it; its answer, later.
    template <typename Answer>
    std::future<Answer> queue(std::function<Answer()> call);

    platform::secrets::SecretStore& store_;   // raw, not owned
    platform::threads::SerialWorker worker_;  // last: its queue runs out before the members above go
};

}  // namespace app::keychain
