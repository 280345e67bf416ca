/*
 * Implements QDShortString's buffer handling, where each text sits either in the shared empty text
 * or in an owned buffer. That buffer comes from the allocator or from array new. assign replaces
 * the text and reuses a large enough buffer; append and prepend both run through insert, which
 * grows to exactly the needed size and handles sources inside the own buffer. clear releases the
 * buffer and falls back to the shared text, and failures return false except when array new
 * throws.
 */
#include "qdrt/core/QDShortString.h"

#include <cstring>
#include <functional>

const char QDShortString::kSharedEmptyText[1] = {'\0'};

QDShortString::QDShortString(const char* text) : QDShortString() {
    if (text == nullptr) {
        return;
    }
    // strnlen reads at most kMaxLength + 1 bytes, so an over-long text is noticed without scanning
    // all of it; 65535 or more leaves the instance empty.
    size_t length = strnlen(text, kMaxLength + 1);
    if (length <= kMaxLength) {
        // Without an allocator only array new can fail, and that throws.
        (void)assign(text, static_cast<uint16_t>(length));
    }
}

QDShortString::QDShortString(const QDShortString& other, IBufferAllocator* allocator)
    : QDShortString(allocator) {
    // A refusing allocator leaves the copy empty; a constructor has no other way to say so.
    (void)assign(other.data_, other.length_);
}

bool QDShortString::assign(const char* data, uint16_t length) {
    if (data == nullptr || length == 0) {
        clear();
        return true;
    }
    if (length > kMaxLength) {
        return false;
    }
    if (isInsideBuffer(data)) {
        // A source inside the buffer must end within the text: for "0123", offset 2 with length 3
        // ends at index 5, past 4, and is refused.
        if (data + length > data_ + length_) {
            return false;
        }
        // A source within the text is shorter than the buffer, so it only moves down.
        memmove(data_, data, length);
    } else {
        // One byte must remain for the terminator: a capacity of 6 holds at most 5 characters.
        if (capacity_ <= length) {
            // The old buffer is released before the new one is asked for, so a refusal leaves the
            // instance empty rather than unchanged.
            clear();
            char* buffer = allocateBuffer(length + 1);
            if (buffer == nullptr) {
                return false;
            }
            data_ = buffer;
            capacity_ = length + 1;
        }
        memcpy(data_, data, length);
    }
    data_[length] = '\0';
    length_ = length;
    return true;
}

bool QDShortString::append(const char* data, uint16_t length) {
    return insert(data, length, false);
}

bool QDShortString::prepend(const char* data, uint16_t length) {
    return insert(data, length, true);
}

void QDShortString::clear() noexcept {
    releaseBuffer();
    forgetBuffer();
}

bool QDShortString::resetBuffer(uint16_t size) {
    clear();
    if (size == 0) {
        return true;
    }
    char* buffer = allocateBuffer(size);
    if (buffer == nullptr) {
        return false;
    }
    // Terminated so that the instance stays a valid empty text until it is filled.
    buffer[0] = '\0';
    data_ = buffer;
    capacity_ = size;
    return true;
}

void QDShortString::toLower() noexcept {
    for (uint16_t i = 0; i < length_; ++i) {
        if (data_[i] >= 'A' && data_[i] <= 'Z') {
            data_[i] = static_cast<char>(data_[i] - 'A' + 'a');
        }
    }
}

bool QDShortString::operator==(const QDShortString& other) const noexcept {
    // data_ is at least the shared empty text on both sides, so strcmp always gets two terminated
    // strings.
    return strcmp(data_, other.data_) == 0;
}

bool QDShortString::operator==(const char* text) const noexcept {
    if (text == nullptr || text[0] == '\0') {
        return isEmpty();
    }
    return strcmp(data_, text) == 0;
}

char* QDShortString::allocateBuffer(uint16_t size) {
    if (allocator_ != nullptr) {
        return static_cast<char*>(allocator_->allocate(size));
    }
    return new char[size];
}

void QDShortString::releaseBuffer() noexcept {
    // The shared empty text is never released; only owned buffers go back.
    if (!ownsBuffer()) {
        return;
    }
    if (allocator_ != nullptr) {
        allocator_->release(data_);
    } else {
        delete[] data_;
    }
}

bool QDShortString::isInsideBuffer(const char* source) const noexcept {
    // std::less gives a total order even for pointers into different objects.
    std::less<const char*> before;
    // True only for addresses in [data_, data_ + capacity_), the whole buffer and not just the
    // text.
    return !before(source, data_) && before(source, data_ + capacity_);
}

bool QDShortString::insert(const char* data, uint16_t length, bool atFront) {
    if (data == nullptr) {
        return false;
    }
    // A source starting with a terminator adds nothing and counts as success, whatever its length
    // says.
    if (length == 0 || data[0] == '\0') {
        return true;
    }
    // The sum is computed in int after promotion, so it cannot wrap at 16 bits before it is
    // compared.
    if (length_ + length > kMaxLength) {
        return false;
    }
    bool inside = isInsideBuffer(data);
    if (inside && data + length > data_ + length_) {
        return false;
    }
    uint16_t newLength = length_ + length;
    // newLength + 1 is at most 65535, so the new capacity still fits in uint16_t.
    if (newLength + 1 > capacity_) {
        char* buffer = allocateBuffer(newLength + 1);
        if (buffer == nullptr) {
            return false;
        }
        // Both parts are copied before the old buffer is released, so a source inside it is still
        // readable here.
        if (atFront) {
            memcpy(buffer, data, length);
            memcpy(buffer + length, data_, length_);
        } else {
            memcpy(buffer, data_, length_);
            memcpy(buffer + length_, data, length);
        }
        releaseBuffer();
        data_ = buffer;
        capacity_ = newLength + 1;
    } else if (atFront) {
        // The text moves up by `length` first. For "0123456789" plus a source at offset 7 of
        // length 3, the source ends up at offset 10, and "789" then lands in front.
        memmove(data_ + length, data_, length_);
        // A source inside the text has moved up with it.
        memmove(data_, inside ? data + length : data, length);
    } else {
        // A source inside must end within the text, so it cannot overlap the bytes written behind
        // the text.
        memmove(data_ + length_, data, length);
    }
    length_ = newLength;
    data_[length_] = '\0';
    return true;
}
