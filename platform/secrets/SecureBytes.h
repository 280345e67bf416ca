// Bytes that hold a secret: the buffer is wiped (explicit_bzero) before it is released, also when
// moved from or reassigned, and it never prints (gtest shows "(secure)"). Nothing appends to it, so
// no growth leaves a copy behind. A plain value type; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace platform::secrets {

class SecureBytes {
public:
    SecureBytes() = default;
    SecureBytes(const void* data, size_t size);
    explicit SecureBytes(const std::string& bytes) : SecureBytes(bytes.data(), bytes.size()) {}
    ~SecureBytes() { wipe(); }

    SecureBytes(const SecureBytes& other) : SecureBytes(other.data(), other.size()) {}
    SecureBytes(SecureBytes&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }
    SecureBytes& operator=(const SecureBytes& other);
    SecureBytes& operator=(SecureBytes&& other) noexcept;

    const uint8_t* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }

    bool operator==(const SecureBytes& other) const { return bytes_ == other.bytes_; }
    bool operator!=(const SecureBytes& other) const { return !(*this == other); }

private:
    void wipe();

    std::vector<uint8_t> bytes_;  // the secret; wiped before release
};

// Never the bytes.
inline std::ostream& operator<<(std::ostream& out, const SecureBytes&) {
    return out << "(secure)";
}

}  // namespace platform::secrets
