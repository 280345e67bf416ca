/*
 * Every record first makes room through ensureAvailable, ensureRoom and ensureSize, which check
 * the limit and grow the block. Only after that do its bytes go in at getCurrent and position_
 * move. Positions count from offset_, and the window ends at limit_, or at the block's size when
 * no limit is set. Counts go out most significant byte first through putBigEndian. Oversized
 * counts, the writer's own block as a source, and a missing block are refused before any byte is
 * written.
 */
#include "qdrt/memory/QDMemWriter.h"

#include <charconv>
#include <cstring>
#include <functional>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/strings/QDString.h"

namespace {

// The largest count a record's u32 prefix can carry.
constexpr size_t kMaxRecordCount = UINT32_MAX;

// Room for the longest %.17g text: sign, 17 digits, point, "e-308".
constexpr size_t kDoubleTextSize = 32;

}  // namespace

QDMemWriter::QDMemWriter(QDMemBlock& block, size_t offset, size_t limit)
    // Not owned: a pointer that shares no count, so that making a cursor, which the data paths do
    // for every record they read or write, allocates nothing.
    : block_(std::shared_ptr<QDMemBlock>(), &block), offset_(offset), limit_(limit) {
    normalizeWindow();
}

QDMemWriter::QDMemWriter(std::shared_ptr<QDMemBlock> block, size_t offset, size_t limit)
    : block_(std::move(block)), offset_(offset), limit_(limit) {
    normalizeWindow();
}

void QDMemWriter::attach(std::shared_ptr<QDMemBlock> block, size_t offset, size_t limit) {
    block_ = std::move(block);
    offset_ = offset;
    limit_ = limit;
    position_ = 0;
    normalizeWindow();
}

// The limit is raised to the offset first, so offset 8 and limit 4 become an empty window ending
// at 8. The block then grows to the limit, or to the offset when there is no limit.
size_t QDMemWriter::normalizeWindow() {
    const size_t previous = limit_;
    if (limit_ != 0 && limit_ < offset_) {
        limit_ = offset_;
    }
    if (block_ != nullptr) {
        const size_t wanted = limit_ != 0 ? limit_ : offset_;
        if (block_->getSize() < wanted) {
            // Every write makes room again through ensureAvailable, which reports a failure.
            (void)block_->setSize(wanted);
        }
    }
    return previous;
}

size_t QDMemWriter::getEnd() const {
    if (block_ == nullptr) {
        return 0;
    }
    return limit_ != 0 ? limit_ : block_->getSize();
}

// Clamped at 0: with offset 6, no limit and a 6-byte block, the window is empty.
size_t QDMemWriter::getWindowSize() const {
    const size_t end = getEnd();
    return end > offset_ ? end - offset_ : 0;
}

// With offset 2 and limit 10 the window is 8 bytes, so 8 are available at position 0.
size_t QDMemWriter::getAvailable() const {
    const size_t windowSize = getWindowSize();
    return windowSize > position_ ? windowSize - position_ : 0;
}

uint8_t* QDMemWriter::getCurrent() const {
    // A position exactly at the block's size still yields a pointer one past the last byte, so
    // room must be made before writing through it.
    if (block_ == nullptr || block_->getData() == nullptr || getAbsolutePosition() > block_->getSize()) {
        return nullptr;
    }
    return block_->getData() + getAbsolutePosition();
}

QDResultCode QDMemWriter::setPosition(size_t p) {
    // Only a p past the window grows the block, to offset + p; otherwise, or for 0 without a
    // block, just the cursor moves.
    if (p > getWindowSize()) {
        if (const QDResultCode code = ensureRoom(offset_, p); code != QDError::eNoError) {
            return code;
        }
    }
    position_ = p;
    return QDError::eNoError;
}

QDResultCode QDMemWriter::ensureSize(size_t end) {
    if (block_ == nullptr) {
        return QDError::eNotInitialized;
    }
    // The limit is checked before growth, and an end equal to it is allowed; a block already that
    // large is never shrunk.
    if (limit_ != 0 && end > limit_) {
        return QDError::eEnd;
    }
    if (block_->getSize() < end) {
        const QDResultCode code = block_->setSize(end);
        if (QDResult(code)._isQDResultError()) {
            return code;
        }
    }
    return QDError::eNoError;
}

QDResultCode QDMemWriter::ensureAvailable(size_t n) {
    return ensureRoom(getAbsolutePosition(), n);
}

QDResultCode QDMemWriter::advance(size_t n, bool setSize) {
    // Written as a subtraction so that the check cannot overflow; advancing to exactly the
    // window's end passes.
    const size_t windowSize = getWindowSize();
    QD_REQUIRE(position_ <= windowSize && n <= windowSize - position_);
    position_ += n;
    // This may shrink the block: grown to a limit of 16 with 5 bytes taken, it becomes 5 bytes
    // long.
    if (setSize && block_ != nullptr) {
        const QDResultCode code = block_->setSize(getAbsolutePosition());
        if (QDResult(code)._isQDResultError()) {
            return code;
        }
    }
    return QDError::eNoError;
}

QDResultCode QDMemWriter::writeString(const QDString& text) {
    return writeStringRecord(text.c_str(), text.getLength());
}

QDResultCode QDMemWriter::writeBlock(const QDMemBlock& source) {
    if (refersTo(&source)) {
        return QDError::eBadParameter;
    }
    const size_t count = source.getSize();
    if (count > kMaxRecordCount) {
        return QDError::eBadParameter;
    }
    // Room for the whole record first, so that a failure writes nothing.
    if (const QDResultCode code = ensureAvailable(sizeof(uint32_t) + count); code != QDError::eNoError) {
        return code;
    }
    // Both writes fall inside the room just made; unlike a string record, no zero byte follows.
    if (const QDResultCode code = writeInteger(static_cast<uint32_t>(count)); code != QDError::eNoError) {
        return code;
    }
    return writeBytes(source.getData(), count);
}

QDResultCode QDMemWriter::writeResult(const QDResult& result) {
    // With a limit of 10, the 4-byte code fits but a 9-character text needs 14 more, so the
    // position goes back to 0.
    const size_t start = position_;
    if (const QDResultCode code = writeInteger(static_cast<uint32_t>(result.getCode()));
        code != QDError::eNoError) {
        return code;
    }
    const char* text = result.getText();
    const QDResultCode code = writeStringRecord(text, std::strlen(text));
    if (code != QDError::eNoError) {
        position_ = start;
    }
    return code;
}

QDResultCode QDMemWriter::writeDouble(double value) {
    // 0.1 prints as 0.10000000000000001, 19 characters, which makes a 24-byte record.
    char text[kDoubleTextSize];
    // to_chars with a precision prints as printf does in the "C" locale, whatever the process
    // locale is.
    const std::to_chars_result printed =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 17);
    return writeStringRecord(text, static_cast<size_t>(printed.ptr - text));
}

QDResultCode QDMemWriter::copyFrom(QDMemReader& reader, size_t n) {
    if (reader.refersTo(block_.get())) {
        return QDError::eBadParameter;
    }
    // The source is taken before skip moves the reader; a reader short of bytes fails here, before
    // any room is made.
    const uint8_t* source = reader.getCurrent();
    if (const QDResultCode code = reader.skip(n); code != QDError::eNoError) {
        return code;
    }
    if (const QDResultCode code = ensureAvailable(n); code != QDError::eNoError) {
        return code;
    }
    // memcpy needs valid pointers even for zero bytes, and getCurrent may be null over an empty
    // block.
    if (n != 0) {
        std::memcpy(getCurrent(), source, n);
        position_ += n;
    }
    return QDError::eNoError;
}

QDResultCode QDMemWriter::ensureRoom(size_t start, size_t n) {
    if (block_ == nullptr) {
        return QDError::eNotInitialized;
    }
    // Checked without forming the sum, which would wrap.
    if (n > SIZE_MAX - start) {
        // No block can reach that far.
        return limit_ != 0 ? QDError::eEnd : QDError::eNoMemory;
    }
    return ensureSize(start + n);
}

QDResultCode QDMemWriter::writeBytesGrowing(const uint8_t* bytes, size_t n) {
    // A null source with n of 0 goes on to the room check, so a writer without a block still
    // answers eNotInitialized.
    if (bytes == nullptr && n != 0) {
        return QDError::eNullPointer;
    }
    // Growth keeps the bytes where they are, so a source inside the block is found again at the
    // same offset of the new buffer.
    const uint8_t* base = block_ != nullptr ? block_->getData() : nullptr;
    // std::less orders any two pointers, so testing a source from another buffer is well defined.
    const std::less<const uint8_t*> less;
    // The offset is kept because growth may move the buffer. Over "abcabc", a 5-byte source at
    // data + 1 has offset 1 and is read again from the new buffer.
    const bool inside = base != nullptr && !less(bytes, base) && less(bytes, base + block_->getSize());
    const size_t sourceOffset = inside ? static_cast<size_t>(bytes - base) : 0;
    if (const QDResultCode code = ensureAvailable(n); code != QDError::eNoError) {
        return code;
    }
    if (n == 0) {
        return QDError::eNoError;
    }
    if (inside) {
        bytes = block_->getData() + sourceOffset;
    }
    std::memmove(getCurrent(), bytes, n);
    position_ += n;
    return QDError::eNoError;
}

QDResultCode QDMemWriter::writeStringRecord(const char* text, size_t length) {
    if (block_ == nullptr) {
        return QDError::eNotInitialized;
    }
    // The count is length + 1, so it fits 32 bits only when length is below UINT32_MAX.
    if (length >= kMaxRecordCount) {
        return QDError::eBadParameter;
    }
    // A 3-byte text takes 4 + 3 + 1 = 8 bytes and carries a count of 4.
    const size_t recordSize = sizeof(uint32_t) + length + 1;
    if (const QDResultCode code = ensureAvailable(recordSize); code != QDError::eNoError) {
        return code;
    }
    uint8_t* current = getCurrent();
    putBigEndian(current, static_cast<uint32_t>(length + 1));
    std::memcpy(current + sizeof(uint32_t), text, length);
    current[sizeof(uint32_t) + length] = 0;
    position_ += recordSize;
    return QDError::eNoError;
}
