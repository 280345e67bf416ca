// A reading cursor over a window of a block: reads the library's big-endian records (integers,
// strings, byte blocks, results, doubles). A reader made from a reference does not own the block,
// which must outlive it; one made from a shared pointer keeps the block alive. The window ends at
// the limit when one is set, never beyond the block's current size. Used by one thread at a time;
// the reader never copies or changes the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

class QDString;

class QDMemReader {
public:
    // A deleter that does nothing, for attaching a block the reader is not to delete.
    static void null_deleter(const QDMemBlock*) {}

    // No block: an empty window.
    QDMemReader() = default;
    // Over a block it does not own. A limit of 0 means the window runs to the block's end; a
    // limit below the offset is raised to it.
    explicit QDMemReader(const QDMemBlock& block, size_t offset = 0, size_t limit = 0);
    // Over a block it shares.
    explicit QDMemReader(std::shared_ptr<const QDMemBlock> block, size_t offset = 0, size_t limit = 0);

    // Replaces block and window; the position goes back to 0.
    void attach(std::shared_ptr<const QDMemBlock> block, size_t offset = 0, size_t limit = 0);
    // Raises a limit below the offset to the offset; returns the limit as it was.
    size_t normalizeWindow();

    // Where the window ends in the block: the limit when set (at most the block's size), else the
    // block's size; 0 without a block.
    size_t getEnd() const;
    // Bytes between the offset and the end (0 when the end is not beyond the offset).
    size_t getWindowSize() const;
    // Bytes between the position and the end of the window.
    size_t getAvailable() const;
    // The same, under the name the socket layers use.
    size_t getRemaining() const { return getAvailable(); }
    size_t getAbsolutePosition() const { return offset_ + position_; }
    // The byte at the position; null without a block, or when the block has no data there.
    const uint8_t* getCurrent() const;
    std::shared_ptr<const QDMemBlock> getBlock() const { return block_; }
    bool refersTo(const QDMemBlock* other) const { return block_ != nullptr && block_.get() == other; }

    // 2014 beyond the window size (the window size itself is a valid position).
    QDResultCode setPosition(size_t position);
    // Moves n bytes on; when fewer remain, moves to the end of the window and answers 2014.
    QDResultCode skip(size_t n);
    // 2014 when fewer than n bytes remain.
    QDResultCode checkAvailable(size_t n) const;

    // Integers of 1, 2, 4 and 8 bytes, most significant byte first: 2014 when the window holds
    // too few bytes, 2002 without data; on failure the position stays.
    QDResultCode read(uint8_t& value) { return readInteger(value); }
    QDResultCode read(int8_t& value) { return readInteger(value); }
    QDResultCode read(uint16_t& value) { return readInteger(value); }
    QDResultCode read(int16_t& value) { return readInteger(value); }
    QDResultCode read(uint32_t& value) { return readInteger(value); }
    QDResultCode read(int32_t& value) { return readInteger(value); }
    QDResultCode read(uint64_t& value) { return readInteger(value); }
    QDResultCode read(int64_t& value) { return readInteger(value); }
    QDResultCode readByte(uint8_t& value) { return readInteger(value); }
    // n bytes as they are: 2014 when fewer remain, 2002 for a null target; the position stays on
    // failure.
    QDResultCode readBytes(void* target, size_t n);

    // A string record (u32 count = length + 1, the bytes, a zero byte): the text is the counted
    // bytes up to the first zero among them; a count of 0 empties the text. 2014 when the window
    // holds too few bytes, 2002 without data; on any failure the position stays.
    QDResult readString(QDString& text);
    // A byte block record (u32 count, the bytes). Once the count is read the position stays past
    // it, also when the bytes are too few (2014) or cannot be stored.
    QDResult readBlock(QDMemBlock& out);
    // A result record (u32 code, the text as a string record). The position stays past the code
    // when the string fails.
    QDResult readResult(QDResult& out);
    // A double written as text: leading white space allowed, the rest must be one number in the
    // classic locale, else 2017 with the position past the string.
    QDResult readDouble(double& value);
    // A double record narrowed to float.
    QDResult readFloat(float& value);

private:
    template <typename T>
    QDResultCode readInteger(T& value);

    // Null for a reader without a block; a no-op deleter when the block is not owned.
    std::shared_ptr<const QDMemBlock> block_;
    // Start of the window in the block, in bytes.
    size_t offset_ = 0;
    // End of the window in the block, in bytes; 0 means the block's end.
    size_t limit_ = 0;
    // The cursor, in bytes from offset.
    size_t position_ = 0;
};

template <typename T>
QDResultCode QDMemReader::readInteger(T& value) {
    const QDResultCode code = checkAvailable(sizeof(T));
    if (code != QDError::eNoError) {
        return code;
    }
    const uint8_t* current = getCurrent();
    if (current == nullptr) {
        return QDError::eNullPointer;
    }
    uint64_t bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        bits = bits << 8 | current[i];
    }
    value = static_cast<T>(bits);
    position_ += sizeof(T);
    return QDError::eNoError;
}
