// QDString storage, construction (except from numbers), assignment and the writable buffer.
#include "qdrt/strings/QDString.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/memory/QDSecureWipe.h"
#include "qdrt/strings/QDScratchArray.h"

namespace {

// A growing buffer gets (length + 48) rounded down to a multiple of 16 bytes: 33 to 48 bytes
// beyond the new length, room for the terminator and for the next few appends.
constexpr size_t kGrowthSlack = 48;
// Must stay a power of two: grownCapacity clears the low bits with a mask instead of dividing.
constexpr size_t kCapacityGranule = 16;
// The longest text whose grown capacity does not wrap around.
constexpr size_t kMaxLength = SIZE_MAX - kGrowthSlack;

// Example: a length of 20 gives (20 + 48) & ~15 = 64, leaving 44 bytes after the text, one of them
// for the terminator. Callers check the length against kMaxLength first, so the addition cannot
// wrap.
size_t grownCapacity(size_t length) {
    return (length + kGrowthSlack) & ~(kCapacityGranule - 1);
}

}  // namespace

// The empty state: data_ at inlineByte_ with capacity 1, so c_str() is never null and nothing is
// allocated.
QDString::QDString() noexcept : data_(&inlineByte_) {}

QDString::QDString(IBufferAllocator* allocator) noexcept : allocator_(allocator), data_(&inlineByte_) {}

// The flag is set in the initializer, so the first buffer is already treated as secure when the
// copied text lands in it.
QDString::QDString(const QDString& other) : data_(&inlineByte_), secure_(other.secure_) {
    qdReportResultIfError(3, _insert(other.data_, npos, other.getLength()), QD_LOCATION);
}

QDString::QDString(const QDString& other, size_t count) : data_(&inlineByte_), secure_(other.secure_) {
    const QDResult result = _insert(other.data_, npos, count);
    if (result._isQDResultError()) {
        result.logError("Failure in QDString(QDString&) constructor");
    }
}

QDString::QDString(const QDString& other, size_t count, IBufferAllocator* allocator)
    : allocator_(allocator), data_(&inlineByte_), secure_(other.secure_) {
    qdReportResultIfError(3, _insert(other.data_, npos, count), QD_LOCATION);
}

QDString::QDString(const char* text) : data_(&inlineByte_) {
    if (text != nullptr) {
        qdReportResultIfError(3, _insert(text, npos, npos), QD_LOCATION);
    }
}

QDString::QDString(const uint8_t* bytes) : data_(&inlineByte_) {
    if (bytes != nullptr) {
        // Silent by design: callers check the text they got.
        static_cast<void>(_insert(reinterpret_cast<const char*>(bytes), npos, npos));
    }
}

QDString::QDString(QDAsciiText text) : data_(&inlineByte_) {
    // Silent by design, like the byte form.
    static_cast<void>(assignFromAscii(text.text));
}

// The count is checked above zero first, so the cast to size_t cannot turn a negative count into a
// huge length.
QDString::QDString(char c, int32_t count) : data_(&inlineByte_) {
    if (count <= 0) {
        return;
    }
    // A NUL fill only makes room: the text stays empty.
    const QDResult result = _resize(c, static_cast<size_t>(count));
    if (result._isQDResultError()) {
        result.logError("Failure in QDString(TCHAR, int32) constructor");
    }
}

QDString::QDString(wchar_t c, int32_t count) : QDString(static_cast<char>(c & 0xFF), count) {}

// size() only caps the copy: _insert stops at the first NUL, so text after an embedded NUL is
// dropped.
QDString::QDString(const std::string& text) : data_(&inlineByte_) {
    qdReportResultIfError(3, _insert(text.c_str(), npos, text.size()), QD_LOCATION);
}

QDString::~QDString() {
    _free();
}

QDResult QDString::_insert(const char* source, size_t position, size_t count) {
    // Without this early return, an empty insertion would reach the null check and fail for a null
    // source.
    if (count == 0) {
        if (position == npos) {
            setEmpty();
        }
        return QDError::eNoError;
    }
    if (source == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    // When replacing, oldLength is 0, so no old bytes on either side are kept and the new text
    // starts at index 0.
    const bool replacing = position == npos;
    const size_t oldLength = replacing ? 0 : getLength();
    if (replacing) {
        position = 0;
    } else if (position > oldLength) {
        return QDResult(QDError::eBadIndex, "Bounds check failed in %s", QD_LOCATION_TEXT);
    }

    const size_t size = strnlen(source, count);
    // Written as a subtraction so that the check itself cannot overflow; it keeps
    // grownCapacity(newLength) from wrapping.
    if (size > kMaxLength - oldLength) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // The source may be part of this very buffer, which the edit is about to move or replace.
    const bool inside = overlaps(source, size);
    // The copy is made only for an inside source and is wiped on release when this string is
    // secure. Old bytes are released below, and a moved tail can overwrite the source.
    QDScratchArray<char> copy(inside ? size + 1 : 0, isSecure());
    if (inside) {
        if (!copy) {
            return QD_ERROR_RETURNED(QDError::eNoMemory);
        }
        std::memcpy(copy.get(), source, size);
        copy.get()[size] = 0;
        source = copy.get();
    }

    const size_t newLength = oldLength + size;
    // >= because the terminator needs a byte: a capacity of 64 holds at most 63 bytes of text.
    // Example: the empty string (capacity 1) gaining 1 byte grows to 48.
    if (newLength >= capacity_) {
        const size_t newCapacity = grownCapacity(newLength);
        char* buffer = allocateBuffer(newCapacity);
        if (buffer == nullptr) {
            return QD_ERROR_RETURNED(QDError::eNoMemory);
        }
        // Most texts are new or replaced whole: no old bytes on either side to carry over.
        if (position != 0) {
            std::memcpy(buffer, data_, position);
        }
        std::memcpy(buffer + position, source, size);
        if (position != oldLength) {
            std::memcpy(buffer + position + size, data_ + position, oldLength - position);
        }
        buffer[newLength] = 0;
        // The old buffer is released (wiped when secure) only after every piece has been copied
        // out of it.
        releaseBuffer(data_, capacity_);
        data_ = buffer;
        capacity_ = newCapacity;
    } else {
        if (position != oldLength) {
            // memmove, because the tail shifts right inside the same buffer. It runs before the
            // memcpy so that the new bytes do not overwrite the tail before it moves.
            std::memmove(data_ + position + size, data_ + position, oldLength - position);
        }
        std::memcpy(data_ + position, source, size);
        data_[newLength] = 0;
    }
    // Also replaces an unmeasured (npos) length left by a writable buffer.
    length_ = newLength;
    return QDError::eNoError;
}

QDResult QDString::_insert(const char* source, size_t position) {
    if (source == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    QD_RETURN_IF_ERROR(_insert(source, position, npos));
    return QDError::eNoError;
}

QDResult QDString::_resize(char fill, size_t newLength) {
    const size_t oldLength = getLength();
    if (newLength == oldLength) {
        return QDError::eNoError;
    }
    if (newLength > oldLength) {
        // Strictly greater, so that the terminator written below still fits.
        if (capacity_ > newLength) {
            std::memset(data_ + oldLength, fill, newLength - oldLength);
        } else {
            if (newLength > kMaxLength) {
                return QD_ERROR_RETURNED(QDError::eNoMemory);
            }
            const size_t newCapacity = grownCapacity(newLength);
            char* buffer = allocateBuffer(newCapacity);
            if (buffer == nullptr) {
                return QD_ERROR_RETURNED(QDError::eNoMemory);
            }
            std::memcpy(buffer, data_, oldLength);
            std::memset(buffer + oldLength, fill, newLength - oldLength);
            releaseBuffer(data_, capacity_);
            data_ = buffer;
            capacity_ = newCapacity;
        }
    }
    // This one store serves both cuts and growth. Example: "abc" resized to 6 with a NUL fill
    // keeps length 3 with bytes 3 to 6 zero; resized to 2 it becomes "ab".
    data_[newLength] = 0;
    // NUL bytes do not lengthen the text.
    length_ = fill == 0 ? std::min(oldLength, newLength) : newLength;
    return QDError::eNoError;
}

QDResultCode QDString::isEmpty() const noexcept {
    return getLength() == 0 ? QDStatus::eYes : QDStatus::eNo;
}

void QDString::clear() noexcept {
    _free();
}

QDResult QDString::assign(const char* text) {
    return _insert(text, npos);
}

// Checked here as well, because _insert accepts a null source when count is 0.
QDResult QDString::assign(const char* text, size_t count) {
    if (text == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    return _insert(text, npos, count);
}

QDResult QDString::assign(const QDString& other, size_t count) {
    QD_RETURN_IF_ERROR(_insert(other.data_, npos, count));
    // Reached only on success, so a failed copy leaves the flag as it was.
    takeSecureFlag(other.isSecure());
    return QDError::eNoError;
}

QDString& QDString::operator=(const QDString& other) {
    if (&other == this) {
        return *this;
    }
    // Raised before the copy, so the secret text is never held by a buffer marked as not secure,
    // even for a moment. takeSecureFlag then lowers it on success when the other is not secure.
    if (other.isSecure()) {
        secure_ = 1;
    }
    const QDResult result = _insert(other.data_, npos, other.getLength());
    if (result._isQDResultError()) {
        // The old text stayed; it keeps its protection.
        result.logError("Failure in QDString = operator");
    } else {
        takeSecureFlag(other.isSecure());
    }
    return *this;
}

QDString& QDString::operator=(const char* text) {
    const QDResult result = _insert(text != nullptr ? text : "(null)", npos, npos);
    if (result._isQDResultError()) {
        result.logError("Failure in QDString = operator");
    }
    return *this;
}

QDString& QDString::operator=(const std::string& text) {
    qdReportResultIfError(3, _insert(text.c_str(), npos, text.size()), QD_LOCATION);
    return *this;
}

char* QDString::getWritableBuffer(size_t size) {
    if (capacity_ >= size) {
        return data_;
    }
    // A NUL fill grows the capacity to at least size + 33 bytes and zeroes the new bytes without
    // changing the length.
    const QDResult result = _resize(0, size);
    if (result._isQDResultError()) {
        result.logError("Failure in QDString::getWritableBuffer");
    }
    return data_;
}

void QDString::releaseWritableBuffer(size_t length) {
    if (length == npos) {
        // The next measurement then stops inside the buffer whatever the caller wrote.
        data_[capacity_ - 1] = 0;
        // npos makes the next getLength() measure with strlen.
        length_ = npos;
        return;
    }
    QD_REQUIRE(length < capacity_ && data_[length] == 0);
    length_ = length;
}

void QDString::_free() noexcept {
    // Wipes a secure buffer but leaves secure_ alone, so the flag survives clear().
    releaseBuffer(data_, capacity_);
    data_ = &inlineByte_;
    inlineByte_ = 0;
    capacity_ = 1;
    length_ = 0;
}

char* QDString::allocateBuffer(size_t size) {
    if (allocator_ != nullptr) {
        return static_cast<char*>(allocator_->allocate(size));
    }
    // Array new reports failure by throwing std::bad_alloc rather than returning null, so the null
    // checks of the callers only see allocator failures.
    return new char[size];
}

void QDString::releaseBuffer(char* buffer, size_t size) noexcept {
    // The inline byte belongs to the object and is never released.
    if (buffer == &inlineByte_) {
        return;
    }
    if (isSecure()) {
        qdSecureWipe(buffer, size);
    }
    // Released through the allocator when one is set, matching allocateBuffer.
    if (allocator_ != nullptr) {
        allocator_->release(buffer);
    } else {
        delete[] buffer;
    }
}

void QDString::dropSecure() noexcept {
    if (isSecure() && data_ != &inlineByte_) {
        // Example: length 5 in a 48-byte buffer wipes bytes 6 to 47 and keeps the text and its
        // terminator. The inline byte is skipped, because nothing lies behind it.
        const size_t used = getLength() + 1;
        qdSecureWipe(data_ + used, capacity_ - used);
    }
    secure_ = 0;
}

void QDString::takeSecureFlag(bool secure) noexcept {
    if (secure) {
        secure_ = 1;
    } else {
        dropSecure();
    }
}

bool QDString::overlaps(const char* text, size_t size) const noexcept {
    const uintptr_t first = reinterpret_cast<uintptr_t>(text);
    const uintptr_t buffer = reinterpret_cast<uintptr_t>(data_);
    // The range is closed at the end, so a source that ends right where the buffer begins also
    // counts. A false match only costs an extra scratch copy. Example: a buffer at 0x1000 and 16
    // bytes at 0x0FF0 give 0x1000 >= 0x1000.
    return first + size >= buffer && first < buffer + capacity_;
}
