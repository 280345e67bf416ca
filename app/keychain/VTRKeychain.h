// Keeps the library's persisted authorisation state between runs: one item a key in a secret store
// (platform/secrets; the Secret Service in the program), found by the service
// "com.harlow.PalvoSchedulerForMac" and the key as account and generic attribute. The bytes are opaque here
// and live only in SecureBytes. Failures are never shown: a failed save answers false, a failed read looks
// like an absent item (the store logs the cause). Holds only the store, which must outlive it; used on the
// main thread.
#pragma once

#include <string>

#include "platform/secrets/SecretStore.h"

namespace app::keychain {

// The key of the library's persisted authorisation state.
extern const char* const VTRKeychainKeyCredentials;

class VTRKeychain {
public:
    static constexpr char kService[] = "com.harlow.PalvoSchedulerForMac";

    explicit VTRKeychain(platform::secrets::SecretStore& store) : store_(store) {}

    // The attributes of the item of key, made afresh.
    static platform::secrets::SecretAttributes dictionaryForKey(const std::string& key);

    // Replaces the item: deletes it (whatever the answer), then adds data. True when the add succeeded;
    // after a failed add no item is left.
    bool saveData(const platform::secrets::SecureBytes& data, const std::string& key);
    // The item's bytes; empty when there is none or the store failed.
    platform::secrets::SecureBytes loadData(const std::string& key);
    // Removes the item; false when there was none or the store failed.
    bool deleteKey(const std::string& key);
    // Whether an item with at least one byte is stored under VTRKeychainKeyCredentials.
    bool isAuthDataAvailable();

private:
    platform::secrets::SecretStore& store_;  // raw, not owned
};

}  // namespace app::keychain
