// An owned byte buffer: the way every operation of the library hands bytes over (digests, ciphers,
// settings values, files, the message frame, socket buffers). Without an allocator a block of 0 or
// 1 byte keeps its byte inside the object; every other buffer is exactly the block's size, from the
// allocator (not owned, must outlive the block) or from the heap. A secure block zeroes its bytes
// before it gives them back. Used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qdrt/core/IBufferAllocator.h"
#include "qdrt/core/QDResult.h"

class QDString;

class QDMemBlock {
public:
    // Empty, not secure; its bytes come from the heap.
    QDMemBlock();
    // Empty, not secure, and without a buffer until it gets bytes from the allocator.
    explicit QDMemBlock(IBufferAllocator* allocator);
    // A copy of size bytes; when they cannot be had the failure is logged as a warning and the
    // block stays empty.
    QDMemBlock(const void* data, size_t size, IBufferAllocator* allocator = nullptr);
    // A copy of the other block's bytes and secure flag, its memory from the given allocator.
    QDMemBlock(const QDMemBlock& other, IBufferAllocator* allocator = nullptr);
    // Copies the other block's bytes and secure flag and keeps this block's allocator; a failure
    // is logged.
    QDMemBlock& operator=(const QDMemBlock& other);
    // Zeroes a secure block's bytes, then gives its buffer back.
    virtual ~QDMemBlock();

    // The bytes; null only for a block made with an allocator that has no buffer yet.
    uint8_t* getData() { return data_; }
    const uint8_t* getData() const { return data_; }

    bool isSecure() const { return secure_; }
    void setSecure(bool secure) { secure_ = secure; }

    // Replaces the content with size bytes (which may lie inside this block); 2004 when no memory.
    QDResult assign(const void* source, size_t size);
    // Copies size bytes to offset, first growing the block when they reach beyond its end.
    QDResult write(const void* source, size_t size, size_t offset);
    // Copies size bytes from offset: 2002 for a null target, 2005 when they reach beyond the end.
    QDResult read(void* target, size_t size, size_t offset) const;

    // Same object, or the same size and bytes.
    bool operator==(const QDMemBlock& other) const;
    bool operator!=(const QDMemBlock& other) const { return !(*this == other); }
    // Shorter blocks first; blocks of one size by their bytes, compared as unsigned.
    bool operator<(const QDMemBlock& other) const;

    // Two upper-case hexadecimal digits a byte into text, which takes the block's secure flag;
    // 2022 when the string gives no buffer to write into.
    QDResult toHex(QDString& text) const;
    // The bytes of a text of hexadecimal digit pairs, either case; 2005 for odd length or any
    // other character. The block takes the text's secure flag.
    QDResult fromHex(const QDString& text);
    // The Base64 text of the bytes, no line breaks; text takes the block's secure flag.
    QDResult toBase64(QDString& text) const;
    // The bytes of a Base64 text (the decoder's lenient rules); the block takes the text's flag.
    QDResult fromBase64(const QDString& text);

    // Zeroes the bytes of a secure block, keeping its size; always 2000.
    QDResult wipeIfSecure();

    // The bytes in use.
    virtual size_t getSize() const;
    // Resizes, keeping the leading bytes and zeroing new ones; 2004 when no buffer can be had, the
    // block then unchanged.
    virtual QDResultCode setSize(size_t newSize);
    // Offset of the first occurrence at or after start of the other block's first length bytes
    // (all ones: the whole block); -1 when there is none.
    virtual int64_t find(const QDMemBlock& what, size_t length, size_t start) const;
    // Offset of the first occurrence at or after start of length bytes; -1 when there is none or
    // the pattern is empty, null or longer than the block.
    virtual int64_t find(const uint8_t* bytes, size_t length, size_t start) const;
    // A buffer of size bytes from the allocator or the heap into out; 2004 when none comes.
    virtual QDResult allocateBuffer(size_t size, uint8_t** out);
    // Gives a buffer (not the inline byte) back to where it came from; always 2000.
    virtual QDResult freeBuffer();

protected:
    // The resize of the buffer itself; a store calls it for its capacity, which its own setSize
    // (the logical size) does not change.
    QDResultCode resizeBuffer(size_t newSize);
    // The size of the buffer, which for a store is its capacity.
    size_t getBufferSize() const { return size_; }

private:
    bool isInline() const { return data_ == &inlineByte_; }
    // Zeroes the buffer when the block is secure.
    void wipeBuffer();

    IBufferAllocator* allocator_ = nullptr;  // not owned; null: array new and delete
    uint8_t* data_ = &inlineByte_;  // &inlineByte_, exactly size_ bytes, or null (allocator, no buffer)
    size_t size_ = 0;               // bytes at data_; a store's capacity
    uint8_t inlineByte_ = 0;        // the byte of a block of 0 or 1 byte without an allocator
    bool secure_ = false;           // secret bytes: wiped before release or reuse
};
