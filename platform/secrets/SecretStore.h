// A store of secret items, each found by its attributes: the least of a keychain the application needs.
// LibsecretStore keeps them in the desktop's Secret Service, MemorySecretStore in memory for tests. No
// store falls back to writing a secret anywhere else. Implementations are safe on any thread unless they
// say otherwise.
#pragma once

#include <string>

#include "platform/secrets/SecureBytes.h"

namespace platform::secrets {

// What finds an item; all three take part.
struct SecretAttributes {
    std::string service;  // the owning application
    std::string account;  // the item's key
    std::string generic;  // the item's key again, as the application's own marker

    bool operator==(const SecretAttributes& other) const {
        return service == other.service && account == other.account && generic == other.generic;
    }
};

enum class SecretStatus {
    kSuccess,
    kNotFound,     // no item has these attributes
    kUnavailable,  // no store answered, it refused (locked, denied) or it did not answer in time
};

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // Stores value as the item of attributes, replacing one there.
    virtual SecretStatus store(const SecretAttributes& attributes, const SecureBytes& value) = 0;
    // The item's bytes into out; out emptied on any failure.
    virtual SecretStatus lookup(const SecretAttributes& attributes, SecureBytes& out) = 0;
    // Removes the item; kNotFound when there was none.
    virtual SecretStatus clear(const SecretAttributes& attributes) = 0;

    // The program ends: the calls under way give up, and every later one fails at once (kUnavailable), so
    // that a store that does not answer holds the end up no longer. Nothing for a store that always
    // answers at once.
    virtual void abandonCalls() {}
};

}  // namespace platform::secrets
