/*
 * Implements the cursor's window arithmetic and record readers. Every read checks the bytes left
 * between the position and the window's end, takes them from the block at offset plus position,
 * and moves the position only once the read succeeds. getEnd feeds getWindowSize, which feeds
 * getAvailable, so each check sees the block's current size. readString, readBlock and readResult
 * read their u32 counts and codes through readInteger, and readDouble and readFloat parse the text
 * that readString returns.
 */
#include "qdrt/memory/QDMemReader.h"

#include <cstring>
#include <locale>
#include <sstream>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/strings/QDString.h"

QDMemReader::QDMemReader(const QDMemBlock& block, size_t offset, size_t limit)
    // Not owned: a pointer that shares no count, so that making a cursor, which the data paths do
    // for every record they read or write, allocates nothing.
    : block_(std::shared_ptr<const QDMemBlock>(), &block), offset_(offset), limit_(limit) {
    // A limit below the offset is raised to the offset here, so offset 8 with limit 4 becomes
    // limit 8 and an empty window.
    normalizeWindow();
}

QDMemReader::QDMemReader(std::shared_ptr<const QDMemBlock> block, size_t offset, size_t limit)
    : block_(std::move(block)), offset_(offset), limit_(limit) {
    normalizeWindow();
}

void QDMemReader::attach(std::shared_ptr<const QDMemBlock> block, size_t offset, size_t limit) {
    block_ = std::move(block);
    offset_ = offset;
    limit_ = limit;
    // The position counts from the offset, so it must restart whenever the window moves.
    position_ = 0;
    normalizeWindow();
}

size_t QDMemReader::normalizeWindow() {
    const size_t previous = limit_;
    // A limit of 0 is left alone because 0 means the block's end, not a window ending at byte 0.
    if (limit_ != 0 && limit_ < offset_) {
        limit_ = offset_;
    }
    return previous;
}

size_t QDMemReader::getEnd() const {
    if (block_ == nullptr) {
        return 0;
    }
    const size_t blockSize = block_->getSize();
    // A limit beyond the block would let reads run past its bytes.
    return limit_ != 0 && limit_ < blockSize ? limit_ : blockSize;
}

size_t QDMemReader::getWindowSize() const {
    const size_t end = getEnd();
    // An offset past the end, such as 12 on a 10-byte block, gives 0 instead of a wrapped unsigned
    // difference.
    return end > offset_ ? end - offset_ : 0;
}

size_t QDMemReader::getAvailable() const {
    const size_t windowSize = getWindowSize();
    // The block's size is read again on every call, so if the block has shrunk below the position
    // this answers 0 rather than wrapping.
    return windowSize > position_ ? windowSize - position_ : 0;
}

const uint8_t* QDMemReader::getCurrent() const {
    // A position equal to the block's size still yields a pointer, one past the last byte; callers
    // dereference it only after checkAvailable has confirmed enough bytes.
    if (block_ == nullptr || block_->getData() == nullptr || getAbsolutePosition() > block_->getSize()) {
        return nullptr;
    }
    return block_->getData() + getAbsolutePosition();
}

QDResultCode QDMemReader::setPosition(size_t position) {
    if (position > getWindowSize()) {
        return QDError::eEnd;
    }
    position_ = position;
    return QDError::eNoError;
}

QDResultCode QDMemReader::skip(size_t n) {
    if (n > getAvailable()) {
        // A short skip still moves to the window's end and then fails, unlike the reads, which
        // leave the position where it was.
        position_ = getWindowSize();
        return QDError::eEnd;
    }
    position_ += n;
    return QDError::eNoError;
}

QDResultCode QDMemReader::checkAvailable(size_t n) const {
    return n > getAvailable() ? QDError::eEnd : QDError::eNoError;
}

QDResultCode QDMemReader::readBytes(void* target, size_t n) {
    if (n > getAvailable()) {
        return QDError::eEnd;
    }
    // Zero-byte reads succeed before the pointer checks, so a reader without a block, or a null
    // target, can still read nothing.
    if (n == 0) {
        return QDError::eNoError;
    }
    const uint8_t* current = getCurrent();
    if (target == nullptr || current == nullptr) {
        return QDError::eNullPointer;
    }
    std::memcpy(target, current, n);
    position_ += n;
    return QDError::eNoError;
}

QDResult QDMemReader::readString(QDString& text) {
    uint32_t count = 0;
    if (const QDResultCode code = readInteger(count); code != QDError::eNoError) {
        return code;
    }
    if (count == 0) {
        text.setEmpty();
        return QDError::eNoError;
    }
    // The count is compared with the bytes left before any text is built, so a count such as
    // 0xFFFFFFFF never reaches assign.
    if (count > getAvailable()) {
        // Stepping back over the four count bytes restores the position from before the call, so a
        // failed string consumes nothing.
        position_ -= sizeof(count);
        return QDError::eEnd;
    }
    const QDResult assigned = text.assign(reinterpret_cast<const char*>(getCurrent()), count);
    if (assigned._isQDResultError()) {
        position_ -= sizeof(count);
        return QD_ERROR_RETURNED(assigned);
    }
    // The position moves by the whole count, past the terminator and past any bytes after an
    // embedded zero.
    position_ += count;
    return QDError::eNoError;
}

QDResult QDMemReader::readBlock(QDMemBlock& out) {
    uint32_t count = 0;
    if (const QDResultCode code = readInteger(count); code != QDError::eNoError) {
        return code;
    }
    if (count > getAvailable()) {
        return QDError::eEnd;
    }
    QD_RETURN_IF_ERROR(out.assign(getCurrent(), count));
    position_ += count;
    return QDError::eNoError;
}

QDResult QDMemReader::readResult(QDResult& out) {
    uint32_t code = 0;
    if (const QDResultCode read = readInteger(code); read != QDError::eNoError) {
        return read;
    }
    QDString text;
    QD_RETURN_IF_ERROR(readString(text));
    // The text is passed as the argument to "%s", so any percent signs in it are not read as
    // format directives.
    out = QDResult(code, "%s", text.c_str());
    return QDError::eNoError;
}

QDResult QDMemReader::readDouble(double& value) {
    QDString text;
    QD_RETURN_IF_ERROR(readString(text));
    // The stream skips leading white space and reads in the classic locale, whatever the
    // process locale is.
    std::istringstream stream(text.c_str());
    stream.imbue(std::locale::classic());
    double parsed = 0;
    stream >> parsed;
    // Both a failed extraction and any character left over, including trailing space, reject the
    // text: "1.5 " and "1,5" both fail.
    if (stream.fail() || stream.peek() != std::char_traits<char>::eof()) {
        return QDError::eBadFormat;
    }
    value = parsed;
    return QDError::eNoError;
}

QDResult QDMemReader::readFloat(float& value) {
    double parsed = 0;
    QD_RETURN_IF_ERROR(readDouble(parsed));
    // The text is parsed at double precision and then rounded, so "0.1" gives 0.1f.
    value = static_cast<float>(parsed);
    return QDError::eNoError;
}
