// A writing cursor over a window of a block: writes the library's big-endian records (integers,
// strings, byte blocks, results, doubles), growing the block as it goes (a QDMemStore in its
// 1024-byte steps) but never beyond a limit when one is set. A writer made from a reference does
// not own the block, which must outlive it; one made from a shared pointer keeps the block alive.
// Used by one thread at a time. A failed write leaves the position where it was; the block may
// already have grown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

class QDMemReader;
class QDString;

class QDMemWriter {
public:
    // A deleter that does nothing, for attaching a block the writer is not to delete.
    static void null_deleter(QDMemBlock*) {}

    // No block: every write answers 2007.
    QDMemWriter() = default;
    // Over a block it does not own. A limit of 0 means no limit; a limit below the offset is
    // raised to it. The block grows to the limit when one is set, else to the offset.
    explicit QDMemWriter(QDMemBlock& block, size_t offset = 0, size_t limit = 0);
    // Over a block it shares, with the same window rules.
    explicit QDMemWriter(std::shared_ptr<QDMemBlock> block, size_t offset = 0, size_t limit = 0);

    // Replaces block and window with the constructors' rules; the position goes back to 0.
    void attach(std::shared_ptr<QDMemBlock> block, size_t offset = 0, size_t limit = 0);
    // Applies the window rules to the current fields; returns the limit as it was.
    size_t normalizeWindow();

    // As the reader's, except that the end is the limit itself when one is set.
    size_t getEnd() const;
    size_t getWindowSize() const;
    size_t getAvailable() const;
    size_t getAbsolutePosition() const { return offset_ + position_; }
    // The byte at the position; null without a block, or beyond the block's data.
    uint8_t* getCurrent() const;
    std::shared_ptr<QDMemBlock> getBlock() const { return block_; }
    bool refersTo(const QDMemBlock* other) const { return block_ != nullptr && block_.get() == other; }

    // Moves to p, growing the block when p lies beyond the window: 2007 without a block, 2014 past
    // the limit, or the growth's failure.
    QDResultCode setPosition(size_t p);
    // Grows the block to end when it is smaller: 2007 without a block, 2014 past the limit.
    QDResultCode ensureSize(size_t end);
    // Makes room for n bytes at the position: 2007 without a block, 2014 past the limit, or the
    // growth's failure.
    QDResultCode ensureAvailable(size_t n);
    // Another name for ensureAvailable.
    QDResultCode reserve(size_t n) { return ensureAvailable(n); }
    // Moves n bytes on within the window (anything else is a broken requirement that throws
    // QDRequireException); with setSize the block's size becomes the new absolute position,
    // which trims a block grown to its limit up front.
    QDResultCode advance(size_t n, bool setSize);

    // Integers of 1, 2, 4 and 8 bytes, most significant byte first.
    QDResultCode write(uint8_t value) { return writeInteger(value); }
    QDResultCode write(int8_t value) { return writeInteger(value); }
    QDResultCode write(uint16_t value) { return writeInteger(value); }
    QDResultCode write(int16_t value) { return writeInteger(value); }
    QDResultCode write(uint32_t value) { return writeInteger(value); }
    QDResultCode write(int32_t value) { return writeInteger(value); }
    QDResultCode write(uint64_t value) { return writeInteger(value); }
    QDResultCode write(int64_t value) { return writeInteger(value); }
    // n bytes as they are (they may lie inside this writer's block); 2002 for a null source.
    QDResultCode writeBytes(const void* source, size_t n) {
        const size_t start = getAbsolutePosition();
        // The room is there already (a reserved head, a block written over): nothing moves, so the
        // bytes go straight in. Most writes of the data paths take this way, so it is inline.
        if (source != nullptr && n != 0 && block_ != nullptr && n <= SIZE_MAX - start &&
            (limit_ == 0 || start + n <= limit_) && start + n <= block_->getSize()) {
            std::memmove(block_->getData() + start, source, n);
            position_ += n;
            return QDError::eNoError;
        }
        return writeBytesGrowing(static_cast<const uint8_t*>(source), n);
    }

    // A string record: u32 count = length + 1, the bytes, a zero byte. 2005 for a text whose
    // count does not fit 32 bits.
    QDResultCode writeString(const QDString& text);
    // A byte block record: u32 count, the bytes. 2005 for the writer's own block or a block whose
    // size does not fit 32 bits.
    QDResultCode writeBlock(const QDMemBlock& source);
    // A result record: the u32 code, then the text as a string record.
    QDResultCode writeResult(const QDResult& result);
    // A double record: the value as text with 17 significant digits (printf's %.17g in the
    // classic locale), as a string record.
    QDResultCode writeDouble(double value);
    // Copies n bytes from the reader's position: 2005 when the reader works on this writer's
    // block; the reader moves first (its 2014 returned, nothing written), then room is made.
    QDResultCode copyFrom(QDMemReader& reader, size_t n);

private:
    template <typename T>
    QDResultCode writeInteger(T value);
    // The value's sizeof(T) bytes at out, most significant first.
    template <typename T>
    static void putBigEndian(uint8_t* out, T value);
    // Grows the block to start + n bytes within the limit: 2007 without a block, 2014 past the
    // limit, or the growth's failure.
    QDResultCode ensureRoom(size_t start, size_t n);
    // writeBytes of bytes that need the block to grow first, or that cannot be written.
    QDResultCode writeBytesGrowing(const uint8_t* bytes, size_t n);
    // A string record of length bytes of text: the count, the bytes and a zero byte.
    QDResultCode writeStringRecord(const char* text, size_t length);

    // Null for a writer without a block; a no-op deleter when the block is not owned.
    std::shared_ptr<QDMemBlock> block_;
    // Start of the window in the block, in bytes.
    size_t offset_ = 0;
    // End of the window in the block, in bytes; 0 means no limit.
    size_t limit_ = 0;
    // The cursor, in bytes from offset.
    size_t position_ = 0;
};

template <typename T>
QDResultCode QDMemWriter::writeInteger(T value) {
    const QDResultCode code = ensureAvailable(sizeof(T));
    if (code != QDError::eNoError) {
        return code;
    }
    putBigEndian(getCurrent(), value);
    position_ += sizeof(T);
    return QDError::eNoError;
}

template <typename T>
void QDMemWriter::putBigEndian(uint8_t* out, T value) {
    auto bits = static_cast<uint64_t>(value);
    for (size_t i = sizeof(T); i-- > 0;) {
        out[i] = static_cast<uint8_t>(bits);
        bits >>= 8;
    }
}
