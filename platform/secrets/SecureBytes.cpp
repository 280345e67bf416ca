/*
 * Copies and moves the secret vector so every buffer a SecureBytes gives up is zeroed first: both
 * assignments wipe the target before taking new bytes, and wipe overwrites the bytes before
 * releasing storage.
 */
#include "platform/secrets/SecureBytes.h"

#include <string.h>

#include <utility>

namespace platform::secrets {

SecureBytes::SecureBytes(const void* data, size_t size)
    : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

SecureBytes& SecureBytes::operator=(const SecureBytes& other) {
    if (this != &other) {
        wipe();
        bytes_.assign(other.bytes_.begin(), other.bytes_.end());
    }
    return *this;
}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
    if (this != &other) {
        wipe();
        bytes_ = std::move(other.bytes_);
        other.bytes_.clear();
    }
    return *this;
}

void SecureBytes::wipe() {
    if (!bytes_.empty()) {
        ::explicit_bzero(bytes_.data(), bytes_.size());
    }
    bytes_.clear();
    // Asks to give back the emptied capacity as well.
    bytes_.shrink_to_fit();
}

}  // namespace platform::secrets
