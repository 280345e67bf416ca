// A temporary heap array for a copy of text (a source that lies inside the buffer it is about to be
// written into, or an intermediate wide form). Allocated without throwing: test it before use.
// Wiped before release when it held secure text. A count of 0 allocates nothing. Owns its array;
// one scope, one thread.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

#include "qdrt/memory/QDSecureWipe.h"

template <typename T>
class QDScratchArray {
public:
    QDScratchArray(size_t count, bool secure) noexcept
        : data_(count != 0 ? new (std::nothrow) T[count] : nullptr), count_(count), secure_(secure) {}
    QDScratchArray(const QDScratchArray&) = delete;
    QDScratchArray& operator=(const QDScratchArray&) = delete;
    ~QDScratchArray() {
        if (secure_) {
            qdSecureWipe(data_.get(), count_ * sizeof(T));
        }
    }

    // Null when nothing was asked for or the allocation failed.
    T* get() const noexcept { return data_.get(); }
    explicit operator bool() const noexcept { return data_ != nullptr; }

private:
    std::unique_ptr<T[]> data_;  // count_ elements; null when no memory was available
    size_t count_;               // elements at data_
    bool secure_;                // wipe before release
};
