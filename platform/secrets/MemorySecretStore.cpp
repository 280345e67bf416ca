/*
 * Keeps secrets in a map keyed by the three attributes, with each operation under lock_. Store
 * always succeeds and replaces, while lookup and clear answer kNotFound for an unknown key.
 * abandonCalls stays the base's no-op because every call answers at once.
 */
#include "platform/secrets/MemorySecretStore.h"

namespace platform::secrets {

SecretStatus MemorySecretStore::store(const SecretAttributes& attributes, const SecureBytes& value) {
    std::lock_guard<std::mutex> hold(lock_);
    // insert_or_assign replaces an existing item with the same attributes instead of keeping the
    // old one.
    items_.insert_or_assign(keyOf(attributes), value);
    return SecretStatus::kSuccess;
}

SecretStatus MemorySecretStore::lookup(const SecretAttributes& attributes, SecureBytes& out) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = items_.find(keyOf(attributes));
    if (found == items_.end()) {
        // out is emptied on a miss, as the SecretStore contract requires.
        out = SecureBytes();
        return SecretStatus::kNotFound;
    }
    out = found->second;
    return SecretStatus::kSuccess;
}

SecretStatus MemorySecretStore::clear(const SecretAttributes& attributes) {
    std::lock_guard<std::mutex> hold(lock_);
    // erase returns how many items were removed, which for a map is 0 or 1.
    return items_.erase(keyOf(attributes)) != 0 ? SecretStatus::kSuccess : SecretStatus::kNotFound;
}

// All three attributes take part, so items that differ only in generic are distinct.
MemorySecretStore::Key MemorySecretStore::keyOf(const SecretAttributes& attributes) {
    return {attributes.service, attributes.account, attributes.generic};
}

}  // namespace platform::secrets
