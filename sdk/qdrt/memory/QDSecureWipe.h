// The one way the library zeroes memory that held secrets (passwords, tokens, keys, secure texts).
// A plain memset before release is a dead store the compiler may drop; explicit_bzero is not.
#pragma once

#include <cstddef>
#include <cstring>

// Zeroes size bytes at data; does nothing for a null pointer or a size of 0.
inline void qdSecureWipe(void* data, size_t size) noexcept {
    if (data != nullptr && size != 0) {
        explicit_bzero(data, size);
    }
}
