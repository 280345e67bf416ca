/*
 * Keeps a byte buffer in one of three places: the object's own inline byte (no allocator, 0 or 1
 * byte), a buffer from the allocator, or an array from the heap. Every change of size goes through
 * resizeBuffer. It allocates a new buffer of the exact size, copies the leading bytes and zeroes
 * the rest, and only then wipes and frees the old one, so a failed allocation leaves the block as
 * it was. assign and write accept sources inside the block itself and allow for the buffer moving
 * under them. The secure flag decides whether wipeBuffer zeroes bytes before a buffer is released.
 */
#include "qdrt/memory/QDMemBlock.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "qdrt/codec/QDBase64.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/core/QDSourceLocation.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/memory/QDSecureWipe.h"
#include "qdrt/strings/QDString.h"

namespace {

// Indexed by a nibble, 0 to 15, in toHex.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The value of one hexadecimal digit of either case, or -1.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Whether p points into the count bytes at base; std::less orders pointers into unrelated
// objects safely.
bool pointsInto(const void* p, const uint8_t* base, size_t count) {
    const auto* byte = static_cast<const uint8_t*>(p);
    const std::less<const uint8_t*> less;
    return base != nullptr && !less(byte, base) && less(byte, base + count);
}

}  // namespace

QDMemBlock::QDMemBlock() = default;

// A block given an allocator starts with null data and gets no buffer until its first resize;
// without one, data points at the inline byte.
QDMemBlock::QDMemBlock(IBufferAllocator* allocator)
    : allocator_(allocator), data_(allocator != nullptr ? nullptr : &inlineByte_) {}

// The delegated constructor has already chosen the storage; a failed copy is reported and leaves
// the block empty.
QDMemBlock::QDMemBlock(const void* data, size_t size, IBufferAllocator* allocator) : QDMemBlock(allocator) {
    qdReportResultIfError(2, assign(data, size), QD_LOCATION);
}

QDMemBlock::QDMemBlock(const QDMemBlock& other, IBufferAllocator* allocator) : QDMemBlock(allocator) {
    secure_ = other.secure_;
    qdReportResultIfError(3, assign(other.getData(), other.getSize()), QD_LOCATION);
}

QDMemBlock& QDMemBlock::operator=(const QDMemBlock& other) {
    if (this != &other) {
        // Secure while the bytes change hands, so that whichever buffer held a secret is wiped.
        secure_ = secure_ || other.secure_;
        qdReportResultIfError(3, assign(other.getData(), other.getSize()), QD_LOCATION);
        secure_ = other.secure_;
    }
    return *this;
}

QDMemBlock::~QDMemBlock() {
    // Wiping comes first because freeBuffer releases the buffer without touching its bytes.
    wipeBuffer();
    // Always 2000.
    (void)freeBuffer();
}

QDResult QDMemBlock::assign(const void* data, size_t size) {
    // A null source is accepted only for zero bytes, which empties the block.
    if (data == nullptr && size != 0) {
        return QDError::eNullPointer;
    }
    // Example: on "0123456789", assign(data + 6, 3) moves "678" to the front, then setSize(3)
    // copies those leading bytes into a new 3-byte buffer before freeing the old one the source
    // pointed into.
    if (size != 0 && pointsInto(data, data_, getSize())) {
        // Bytes of this block: moved to the front first, where the resize keeps them.
        std::memmove(data_, data, size);
        QD_RETURN_IF_ERROR(setSize(size));
        return QDError::eNoError;
    }
    QD_RETURN_IF_ERROR(setSize(size));
    QD_RETURN_IF_ERROR(write(data, size, 0));
    return QDError::eNoError;
}

QDResult QDMemBlock::write(const void* source, size_t size, size_t offset) {
    if (source == nullptr && size != 0) {
        return QDError::eNullPointer;
    }
    // The check cannot itself overflow, and it makes offset + size below safe to compute; an
    // offset of SIZE_MAX with one byte is refused.
    if (offset > SIZE_MAX - size) {
        return QDError::eBadParameter;
    }
    if (offset + size > getSize()) {
        // Growth keeps the bytes at their offsets, so a source inside this block is found again
        // at the same offset of the new buffer.
        const bool inside = pointsInto(source, data_, getSize());
        const size_t sourceOffset =
            inside ? static_cast<size_t>(static_cast<const uint8_t*>(source) - data_) : 0;
        // setSize may free the old buffer, so an inside source is re-pointed into the new one.
        // Example: on "678", write(data, 3, 3) grows the block to "678" plus three zeros and
        // copies from offset 0 of the new buffer, giving "678678".
        QD_RETURN_IF_ERROR(setSize(offset + size));
        if (inside) {
            source = data_ + sourceOffset;
        }
    }
    // memmove, not memcpy, because source and target may overlap inside the block.
    if (size != 0) {
        std::memmove(data_ + offset, source, size);
    }
    return QDError::eNoError;
}

QDResult QDMemBlock::read(void* target, size_t size, size_t offset) const {
    if (target == nullptr) {
        return QDError::eNullPointer;
    }
    const size_t available = getSize();
    // offset is checked first, so available - offset cannot wrap below zero.
    if (offset > available || size > available - offset) {
        return QDError::eBadParameter;
    }
    if (size != 0) {
        std::memmove(target, data_ + offset, size);
    }
    return QDError::eNoError;
}

bool QDMemBlock::operator==(const QDMemBlock& other) const {
    if (this == &other) {
        return true;
    }
    const size_t size = getSize();
    // A zero size returns without memcmp, since a block with an allocator and no buffer has null
    // data.
    return size == other.getSize() && (size == 0 || std::memcmp(data_, other.data_, size) == 0);
}

bool QDMemBlock::operator<(const QDMemBlock& other) const {
    if (this == &other) {
        return false;
    }
    const size_t size = getSize();
    const size_t otherSize = other.getSize();
    if (size != otherSize) {
        return size < otherSize;
    }
    return size != 0 && std::memcmp(data_, other.data_, size) < 0;
}

QDResult QDMemBlock::toHex(QDString& text) const {
    text.setEmpty();
    text.setSecure(secure_);
    // A block with an allocator and no buffer yields the empty text set above.
    if (data_ == nullptr) {
        return QDError::eNoError;
    }
    const size_t size = getSize();
    const size_t length = size * 2;
    char* out = text.getWritableBuffer(length + 1);
    // The string may give less room than asked; then nothing is written.
    if (text.getNumBytesAllocated() < length + 1) {
        return QDError::eVerifyFailed;
    }
    for (size_t i = 0; i < size; ++i) {
        // The high nibble gives the first digit: 0x1B becomes '1' then 'B'.
        out[2 * i] = kHexDigits[data_[i] >> 4];
        out[2 * i + 1] = kHexDigits[data_[i] & 0x0F];
    }
    out[length] = '\0';
    text.releaseWritableBuffer(length);
    return QDError::eNoError;
}

QDResult QDMemBlock::fromHex(const QDString& text) {
    // The flag is taken before any check, so a refused text still gives the block the text's flag
    // while its bytes stay unchanged.
    secure_ = text.isSecure();
    const char* digits = text.c_str();
    const size_t length = text.getLength();
    if (length % 2 != 0) {
        return QDError::eBadParameter;
    }
    // Every character is checked before the resize, so bad text never changes the bytes.
    for (size_t i = 0; i < length; ++i) {
        if (hexValue(digits[i]) < 0) {
            return QDError::eBadParameter;
        }
    }
    QD_RETURN_IF_ERROR(setSize(length / 2));
    for (size_t i = 0; i < length / 2; ++i) {
        // Example: "0a1B" gives 0 * 16 + 10 = 0x0A and 1 * 16 + 11 = 0x1B.
        data_[i] = static_cast<uint8_t>(hexValue(digits[2 * i]) << 4 | hexValue(digits[2 * i + 1]));
    }
    return QDError::eNoError;
}

QDResult QDMemBlock::toBase64(QDString& text) const {
    text.setSecure(secure_);
    // Unlike toHex, the text keeps its old content here; only its flag changes.
    if (data_ == nullptr) {
        return QDError::eNoError;
    }
    return QDBase64::encode(text, data_, getSize(), 0);
}

QDResult QDMemBlock::fromBase64(const QDString& text) {
    secure_ = text.isSecure();
    return QDBase64::decode(*this, text);
}

QDResult QDMemBlock::wipeIfSecure() {
    wipeBuffer();
    return QDError::eNoError;
}

size_t QDMemBlock::getSize() const {
    return size_;
}

QDResultCode QDMemBlock::setSize(size_t size) {
    return resizeBuffer(size);
}

int64_t QDMemBlock::find(const QDMemBlock& what, size_t length, size_t start) const {
    // All ones (SIZE_MAX) stands for the whole of the other block.
    if (length == SIZE_MAX) {
        length = what.getSize();
    } else if (length > what.getSize()) {
        // More pattern bytes than the other block holds: no place can match them.
        return -1;
    }
    return find(what.getData(), length, start);
}

int64_t QDMemBlock::find(const uint8_t* bytes, size_t length, size_t start) const {
    const size_t size = getSize();
    // size <= start catches any start at or past the end; size - length < start rejects a start
    // after which the pattern no longer fits.
    if (size <= start || bytes == nullptr || length == 0 || length > size || size - length < start) {
        return -1;
    }
    const size_t last = size - length;
    // memchr jumps to the next place holding the pattern's first byte among the places that still
    // fit, and memcmp checks the whole pattern there. Example: in "abcabcab", searching "cab" from
    // 3 gives last 5; memchr finds 'c' at 5, memcmp matches, and 5 is returned.
    for (size_t place = start; place <= last; ++place) {
        const auto* hit = static_cast<const uint8_t*>(std::memchr(data_ + place, bytes[0], last - place + 1));
        if (hit == nullptr) {
            return -1;
        }
        // The loop's increment then starts the next search one past this hit.
        place = static_cast<size_t>(hit - data_);
        if (std::memcmp(hit, bytes, length) == 0) {
            return static_cast<int64_t>(place);
        }
    }
    return -1;
}

QDResult QDMemBlock::allocateBuffer(size_t size, uint8_t** out) {
    if (allocator_ != nullptr) {
        *out = static_cast<uint8_t*>(allocator_->allocate(size));
        if (*out == nullptr) {
            // The allocator's refusal carries this file's location in its text; the heap path
            // returns the plain code.
            return QD_ERROR_RETURNED(QDError::eNoMemory);
        }
        return QDError::eNoError;
    }
    // Heap exhaustion is a result, as an allocator's refusal is, never an exception.
    *out = new (std::nothrow) uint8_t[size];
    return *out != nullptr ? QDError::eNoError : QDError::eNoMemory;
}

QDResult QDMemBlock::freeBuffer() {
    // The inline byte is part of the object and is never released.
    if (data_ != nullptr && !isInline()) {
        if (allocator_ != nullptr) {
            allocator_->release(data_);
        } else {
            delete[] data_;
        }
        data_ = nullptr;
    }
    return QDError::eNoError;
}

QDResultCode QDMemBlock::resizeBuffer(size_t size) {
    // An equal size changes nothing, so a fresh allocator block resized to 0 keeps null data.
    if (size == size_) {
        return QDError::eNoError;
    }
    // Only without an allocator do 0 and 1 byte live inline; with one, even a single byte gets its
    // own buffer.
    if (allocator_ == nullptr && size < 2) {
        if (!isInline()) {
            // Shrinking out of a heap buffer.
            inlineByte_ = size == 1 ? data_[0] : 0;
            wipeBuffer();
            (void)freeBuffer();
        } else {
            // 1 to 0 drops the byte, 0 to 1 makes a new zero byte.
            inlineByte_ = 0;
        }
        data_ = &inlineByte_;
        size_ = size;
        return QDError::eNoError;
    }
    uint8_t* buffer = nullptr;
    // Nothing of the block has changed yet, so on failure it keeps its old bytes and size.
    if (allocateBuffer(size, &buffer)._isQDResultError() || buffer == nullptr) {
        qdReportAssertionFailure("QDMemBlock - resize allocation failed, size = %zu",
                                 qdFormatSourceLocation(nullptr, __FILE__, __LINE__).c_str(), size);
        return QDError::eNoMemory;
    }
    const size_t kept = std::min(size_, size);
    if (kept != 0) {
        std::memcpy(buffer, data_, kept);
    }
    // Example: 3 bytes grown to 12 keep the 3 and zero the 9 new ones.
    std::memset(buffer + kept, 0, size - kept);
    if (isInline()) {
        // Leaving the inline byte clears it, so no copy of a secret byte stays in the object.
        inlineByte_ = 0;
    } else if (data_ != nullptr) {
        wipeBuffer();
        (void)freeBuffer();
    }
    data_ = buffer;
    size_ = size;
    return QDError::eNoError;
}

void QDMemBlock::wipeBuffer() {
    if (secure_ && data_ != nullptr) {
        // For the inline byte size_ is 0 or 1, so at most the object's own byte is zeroed.
        qdSecureWipe(data_, size_);
    }
}
