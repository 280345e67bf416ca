#pragma once

// A key handed to the ciphers and signers. The system makes symmetric keys only (QDSymmetricKey);
// every cipher and signer refuses a key of another kind.

#include <cstddef>
#include <cstdint>

namespace kelcrypto {

class IKey {
public:
    enum KeyType : uint32_t { eSymmetric = 0 };

    virtual ~IKey() = default;

    virtual uint32_t type() const = 0;
    // The key length in bytes.
    virtual size_t sizeBytes() const = 0;
};

}  // namespace kelcrypto
