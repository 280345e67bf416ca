// A small bounded text: at most 65534 characters with a 16-bit length and capacity. It holds the
// text of every result and every field of a log record. An empty instance points at one static
// empty text shared by all instances, so an empty text costs no allocation. The buffer is owned;
// the optional allocator is only pointed at and must outlive the instance. One thread at a time.
#pragma once

#include <cstdint>

#include "qdrt/core/IBufferAllocator.h"

class QDShortString {
public:
    // The longest text; a 16-bit capacity also holds its terminator.
    static constexpr uint16_t kMaxLength = 65534;

    // Defined here, as the destructor: every result holds one, and most stay empty.
    QDShortString() noexcept : QDShortString(static_cast<IBufferAllocator*>(nullptr)) {}
    explicit QDShortString(IBufferAllocator* allocator) noexcept
        : allocator_(allocator), data_(sharedEmptyText()), capacity_(1), length_(0) {}
    // Empty for a null text or one longer than kMaxLength; otherwise a copy.
    explicit QDShortString(const char* text);
    // A copy of the other's text; the other's allocator is not taken over.
    QDShortString(const QDShortString& other, IBufferAllocator* allocator = nullptr);
    // Takes over the other's buffer together with the allocator that made it; the other is left empty.
    // Defined here, as the move assignment: results are moved on every path, mostly with no text.
    QDShortString(QDShortString&& other) noexcept
        : allocator_(other.allocator_),
          data_(other.data_),
          capacity_(other.capacity_),
          length_(other.length_) {
        other.forgetBuffer();
    }
    ~QDShortString() {
        if (ownsBuffer()) {
            releaseBuffer();
        }
    }

    // Copying can fail, so it goes through assign() whose result the caller checks.
    QDShortString& operator=(const QDShortString&) = delete;
    QDShortString& operator=(QDShortString&& other) noexcept {
        if (this != &other) {
            if (ownsBuffer()) {
                releaseBuffer();
            }
            allocator_ = other.allocator_;
            data_ = other.data_;
            capacity_ = other.capacity_;
            length_ = other.length_;
            other.forgetBuffer();
        }
        return *this;
    }

    // Replaces the text with `length` bytes of `data` (null or 0: empty). False, unchanged, for 65535
    // bytes or a source inside this buffer that reaches past the text. A buffer that is large enough
    // is reused; otherwise false when the allocator refuses a new one, the instance then left empty.
    [[nodiscard]] bool assign(const char* data, uint16_t length);

    // Adds `length` bytes of `data` behind the text. False for null data or a total beyond
    // kMaxLength, true without change for a source starting with a terminator; a source inside this
    // buffer must end within the text. Grows to the exact size needed; unchanged on any failure.
    [[nodiscard]] bool append(const char* data, uint16_t length);

    // As append(), inserting at the front.
    [[nodiscard]] bool prepend(const char* data, uint16_t length);

    // Releases the buffer; back to the shared empty text.
    void clear() noexcept;

    // Clears, then takes a buffer of `size` bytes for later texts to reuse; the text stays empty.
    // False when the allocator refuses (the instance then stays empty); a size of 0 only clears.
    [[nodiscard]] bool resetBuffer(uint16_t size);

    // Never null: the shared empty text when empty.
    const char* c_str() const noexcept { return data_; }
    uint16_t length() const noexcept { return length_; }
    // Buffer size in bytes, terminator included; 1 for the shared empty text.
    uint16_t capacity() const noexcept { return capacity_; }
    bool isEmpty() const noexcept { return data_[0] == '\0'; }

    // Lower-cases ASCII letters in place.
    void toLower() noexcept;

    bool operator==(const QDShortString& other) const noexcept;
    bool operator!=(const QDShortString& other) const noexcept { return !(*this == other); }
    // A null or empty text equals exactly the empty texts.
    bool operator==(const char* text) const noexcept;
    bool operator!=(const char* text) const noexcept { return !(*this == text); }

private:
    // The one empty text of every empty instance: read-only, never written and never released.
    static const char kSharedEmptyText[1];
    static char* sharedEmptyText() noexcept { return const_cast<char*>(kSharedEmptyText); }

    // A new buffer of `size` bytes from the allocator or the heap; null when the allocator refuses.
    char* allocateBuffer(uint16_t size);
    void releaseBuffer() noexcept;
    // Back to the shared empty text, leaving the buffer to whoever took it over.
    void forgetBuffer() noexcept {
        data_ = sharedEmptyText();
        capacity_ = 1;
        length_ = 0;
    }
    bool ownsBuffer() const noexcept { return data_ != kSharedEmptyText; }
    bool isInsideBuffer(const char* source) const noexcept;
    // The work of append() and prepend().
    bool insert(const char* data, uint16_t length, bool atFront);

    IBufferAllocator* allocator_;  // not owned; null means array new and delete
    char* data_;                   // never null: the shared empty text or an owned buffer
    uint16_t capacity_;            // bytes of data_, terminator included; 1 for the shared empty text
    uint16_t length_;              // characters before the terminator, at most kMaxLength
};
